// The built kphost program run as a process: what its command lines give
// (exit codes, the first line of standard error, nothing done on a usage
// error), and every command of the README run as the README shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "framework/model/description_cache.h"
#include "framework/settings/plugin_devmode_section.h"
#include "framework/settings/preservation.h"
#include "host/bmp_view.h"
#include "host/demo.h"
#include "host/devicedata.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/pclxl_reader/testing/ghostscript_oracle.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"
#include "host/plugin_walk.h"
#include "host/pscript/ps_job_reader.h"
#include "host/specialpages.h"
#include "host/standin/device_sim.h"
#include "compat/testing/peers.h"
#include "compat/testing/source_tree.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

using compat::testing::ReadFileBytes;

// The pages of the sample's printing-preferences sheet, and the line that
// names page `n` of it.
constexpr int kPreferencesPages = 11;
std::string PageLine(int n, const std::string& title) {
  return "page " + std::to_string(n) + " of " + std::to_string(kPreferencesPages) + " \"" + title + "\"";
}
const std::string kPreferencesPagesAdded =
    "DocumentPropertySheets(INIT): S_OK, " + std::to_string(kPreferencesPages) + " pages added";
// The pages of the watermark and the special-pages tabs.
constexpr int kWatermarkPage = 4;
constexpr int kSpecialPagesPage = 5;

// A 24-bit .bmp file as kphost writes one: its size and its pixels as
// 0xRRGGBB, (0, 0) the top left. Empty for anything else.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)); }
};

Picture ReadPicture(const std::string& bmp) {
  const auto u32 = [&bmp](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + i])) << (8 * i);
    return v;
  };
  if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0 || u32(10) != 54 || bmp[28] != 24) return {};
  const int32_t width = static_cast<int32_t>(u32(18));
  const int32_t height = static_cast<int32_t>(u32(22));
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return {};
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  if (bmp.size() != 54 + stride * static_cast<size_t>(height)) return {};
  Picture picture{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = 54 + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
      picture.pixels.push_back(static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 |
                               static_cast<uint8_t>(bmp[at]));
    }
  }
  return picture;
}
using compat::testing::SourceDir;


// A folder of its own for one test, removed at the end.
class Scratch {
 public:
  Scratch() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kp-program-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Ran {
  int code = -1;
  std::string out, err;
  std::string FirstErrorLine() const { return err.substr(0, err.find('\n')); }
};

// Runs the built kphost with `args`; its standard output and error go to
// files in `scratch`.
Ran RunKphost(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  const std::string outPath = (scratch / "stdout").string(), errPath = (scratch / "stderr").string();
  std::vector<std::string> all = {KP_KPHOST_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ran run;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
    return run;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "waitpid failed";
    return run;
  }
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(errPath);
  return run;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// Command lines good and bad. "{root}" stands for a system root that does
// not exist yet, "{data}" for the bundled sample's folder.
TEST(KphostProgramTest, CommandLinesGiveTheirExitCodeAndFirstErrorLine) {
  struct Case {
    std::vector<std::string> args;
    int code;
    // Usage errors (2): words the first line of standard error names.
    // Success (0): text on standard output.
    std::vector<std::string> shown;
    // A name the installed description refuses: the sample is installed
    // before it is refused, still with nothing shown.
    bool installs = false;
  };
  const Case cases[] = {
      {{"--help"},
       0,
       {"usage: kphost demo ", "kphost devicedata ", "kphost features ", "kphost plugin ", "kphost show ",
        "kphost send ", "kphost specialpages "}},
      {{"bmp", "--help"}, 0, {"usage: kphost bmp FILE", "GetDIBits"}},
      {{"bmp"}, 2, {"bmp", "FILE is missing"}},
      {{"bmp", "a.bmp", "b.bmp"}, 2, {"bmp", "one FILE"}},
      {{"bmp", "a.bmp", "--to"}, 2, {"bmp", "--to needs a value"}},
      {{"bmp", "--all", "a.bmp"}, 2, {"bmp", "unknown option --all"}},
      {{"xdraw", "--help"}, 0, {"usage: kphost xdraw --pdl PS|PCL|QWL|screen [--bmp FILE] [--to FILE]", "PDLKind"}},
      {{"xdraw"}, 2, {"xdraw", "--pdl is missing"}},
      {{"xdraw", "--pdl", "XPS"}, 2, {"xdraw", "XPS", "none of PS, PCL, QWL and screen"}},
      {{"xdraw", "--pdl", "PS", "--to"}, 2, {"xdraw", "--to needs a value"}},
      {{"show", "--help"}, 0, {"usage: kphost show FILE", "offset"}},
      {{"show", "job.prn", "-h"}, 0, {"usage: kphost show FILE"}},
      {{"show"}, 2, {"show", "FILE is missing"}},
      {{"show", "a.prn", "b.prn"}, 2, {"show", "one FILE, not 2"}},
      {{"show", "--all", "a.prn"}, 2, {"show", "unknown option --all"}},
      {{"devicedata", "--help"}, 0, {"usage: kphost devicedata --root DIR --data DIR [--item CODES]", "0x800B"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--item", "0x8001:9", "-h"},
       0,
       {"usage: kphost devicedata "}},
      {{"plugin", "--help"}, 0, {"usage: kphost plugin --root DIR --data DIR [--ddm IDS] [--set FEATURE=OPTION]", "20,21,12,8205"}},
      {{"plugin", "--data", "{data}", "--root", "{root}", "-h"}, 0, {"usage: kphost plugin "}},
      {{"demo", "--help"}, 0, {"usage: kphost demo ", "--set FEATURE=OPTION"}},
      {{"features", "--help"}, 0, {"usage: kphost features "}},
      {{"send", "--help"}, 0, {"usage: kphost send "}},
      {{"demo", "--root", "{root}", "-h"}, 0, {"usage: kphost demo "}},
      {{"demo", "--root", "{root}", "--data", "{data}"},
       0,
       {"default DEVMODE", "after Resolution=DPI1200", "job header"}},
      {{"demo", "--data", "{data}", "--set", "Orientation=Landscape", "--root", "{root}"},
       0,
       {"after Orientation=Landscape"}},
      {{"features", "--root", "{root}", "--data", "{data}"}, 0, {"Resolution", "DPI1200"}},

      {{}, 2, {"no command"}},
      {{"nosuchverb"}, 2, {"nosuchverb", "demo", "features", "send"}},
      {{"--root", "{root}"}, 2, {"--root", "demo"}},
      {{"demo", "--data", "{data}"}, 2, {"--root", "missing"}},
      {{"demo", "--root", "{root}"}, 2, {"--data", "missing"}},
      {{"features"}, 2, {"--root", "--data", "missing"}},
      {{"demo", "--root"}, 2, {"--root", "value"}},
      {{"demo", "--root", "--data", "{data}"}, 2, {"--root", "value"}},
      {{"demo", "--root", "{root}", "--data", "{data}", "--set"}, 2, {"--set", "value"}},
      {{"demo", "--root", "{root}", "--data", "{data}", "--set", "Resolution"}, 2, {"FEATURE=OPTION", "Resolution"}},
      {{"demo", "--root", "{root}", "--data", "{data}", "--set", "=600dpi"}, 2, {"FEATURE=OPTION", "=600dpi"}},
      {{"demo", "--root", "{root}", "--data", "{data}", "--set", "Resolution="}, 2, {"FEATURE=OPTION", "Resolution="}},
      {{"demo", "--root", "{root}", "--data", "{data}", "--bogus"}, 2, {"--bogus"}},
      {{"demo", "--root", "{root}", "--data", "{data}", "job.prn"}, 2, {"job.prn"}},
      {{"demo", "--root", "{root}", "--root", "{root}", "--data", "{data}"}, 2, {"--root", "more than once"}},
      {{"demo", "--root", "{root}", "--data", "{root}"}, 2, {"--data", "sample"}},
      {{"features", "--root", "{root}", "--data", "{data}", "--set", "Resolution=1200dpi"}, 2, {"--set"}},
      {{"demo", "--root", "{root}", "--data", "{data}", "--set", "Tray=Tray1"},
       2,
       {"unknown feature Tray", "InputBin", "Resolution"},
       true},
      {{"demo", "--root", "{root}", "--data", "{data}", "--set", "InputBin=TRAY1"},
       2,
       {"InputBin has no option TRAY1", "Auto, Tray1, Tray2, Bypass"},
       true},
      {{"send", "--root", "{root}", "--bogus"}, 2, {"--bogus"}},
      {{"plugin"}, 2, {"--root", "--data", "missing"}},
      {{"plugin", "--root", "{root}"}, 2, {"--data", "missing"}},
      {{"plugin", "--root", "{root}", "--data"}, 2, {"--data", "value"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "--set", "Resolution"}, 2, {"--set", "FEATURE=OPTION"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "renderhook.dll"}, 2, {"renderhook.dll"}},
      {{"plugin", "--root", "{root}", "--data", "{root}"}, 2, {"--data", "sample"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "--ddm"}, 2, {"--ddm", "value"}},
      {{"sheet", "--help"}, 0, {"usage: kphost sheet --root DIR --data DIR [--core ps | --pdl PCL|QWL]", "PostScript"}},
      {{"sheet", "--root", "{root}", "--data", "{data}", "--core", "pcl"}, 2, {"--core", "'pcl'"}},
      {{"sheet", "--root", "{root}", "--data", "{data}", "--core"}, 2, {"--core", "value"}},
      {{"sheet", "--root", "{root}"}, 2, {"--data", "missing"}},
      {{"ddm", "--help"}, 0, {"usage: kphost ddm --root DIR --data DIR [--scope user|printer]", "passwords read empty"}},
      {{"ddm", "--root", "{root}", "--data", "{data}", "--scope", "all"}, 2, {"ddm", "--scope", "'all'"}},
      {{"ddm", "--root", "{root}", "--data", "{data}", "--set", "20"}, 2, {"ddm", "--set", "ID=VALUE"}},
      {{"ddm", "--root", "{root}", "--data", "{data}", "--set", "20=high"}, 2, {"--set 20", "'high'"}, true},
      {{"caps", "--help"}, 0, {"usage: kphost caps --root DIR --data DIR [--core ps]", "DeviceCapabilities"}},
      {{"caps", "--root", "{root}", "--data", "{data}", "--core", "pcl"}, 2, {"--core", "'pcl'"}},
      {{"caps", "--root", "{root}", "--data", "{data}", "--set", "Resolution=600dpi"}, 2, {"--set"}},
      {{"ticket", "--help"}, 0, {"usage: kphost ticket --root DIR --data DIR [--file FILE]", "FILE:LINE:COLUMN"}},
      {{"ticket", "--root", "{root}", "--data", "{data}", "--file"}, 2, {"--file", "value"}},
      {{"ticket", "--root", "{root}", "--data", "{data}", "--core", "ps"}, 2, {"--core"}},
      {{"ticket", "--root", "{root}"}, 2, {"--data", "missing"}},
      {{"adc", "--help"}, 0, {"usage: kphost adc --root DIR --data DIR --lm FILE", "bidirectional"}},
      {{"adc", "--root", "{root}", "--data", "{data}"}, 2, {"--lm FILE is missing"}},
      {{"adc", "--root", "{root}", "--data", "{data}", "--lm"}, 2, {"--lm", "value"}},
      {{"adc", "--root", "{root}", "--lm", "x.lm"}, 2, {"--data", "missing"}},
      {{"adc", "--root", "{root}", "--data", "{data}", "--lm", "{root}"}, 2, {"adc", "cannot read --lm"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "--ddm", "20,,21"}, 2, {"--ddm", "''", "DDM id"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "--ddm", "0"}, 2, {"--ddm", "'0'"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "--ddm", "65536"}, 2, {"--ddm", "'65536'"}},
      {{"plugin", "--root", "{root}", "--data", "{data}", "--ddm", "0x14,dpi"}, 2, {"--ddm", "'dpi'"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--ddm", "20"}, 2, {"--ddm"}},
      {{"devicedata"}, 2, {"--root", "--data", "missing"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--item"}, 2, {"--item", "value"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--item", "274,,259"}, 2, {"--item", "empty entry"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--item", "259,0x10000"}, 2, {"--item", "'0x10000'"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--item", "274:1"},
       2,
       {"'274:1'", "0x8001-0x8003 and 0x800B"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--item", "1", "--item", "2"}, 2, {"more than once"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "--set", "Resolution=600dpi"}, 2, {"--set"}},
      {{"devicedata", "--root", "{root}", "--data", "{data}", "KPSAMPLE.ddd"}, 2, {"KPSAMPLE.ddd"}},
      {{"devicedata", "--root", "{root}", "--data", "{root}", "--item", "259"}, 2, {"--data", "sample"}},
      {{"specialpages", "--help"}, 0, {"usage: kphost specialpages ", "pages TEXT"}},
      {{"specialpages", "show", "-h"}, 0, {"usage: kphost specialpages "}},
      {{"specialpages", "pages", "3, 5-7"}, 0, {"3\n5-7\n"}},
      {{"specialpages", "show", "--root", "{root}", "--data", "{data}"}, 0, {"SpecialPagesSummary (current)"}},
      {{"specialpages"}, 2, {"specialpages", "show or pages"}},
      {{"specialpages", "pages"}, 2, {"pages", "TEXT is missing"}},
      {{"specialpages", "show", "--root", "{root}"}, 2, {"--data", "missing"}},
      {{"specialpages", "show", "--root", "{root}", "--data", "{data}", "--value"}, 2, {"--value", "value"}},
      {{"specialpages", "show", "--root", "{root}", "--data", "{root}"}, 2, {"--data", "sample"}},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const std::filesystem::path root = scratch.path() / "root";
    std::vector<std::string> args;
    for (const std::string& a : c.args)
      args.push_back(a == "{root}" ? root.string() : a == "{data}" ? (SourceDir() / "data").string() : a);
    const Ran run = RunKphost(args, scratch.path());
    const std::string what = "kphost " + Joined(c.args) + "\nstdout:\n" + run.out + "stderr:\n" + run.err;
    EXPECT_EQ(run.code, c.code) << what;
    if (c.code == 0) {
      EXPECT_EQ(run.err, "") << what;
      for (const std::string& s : c.shown) EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n" << what;
    } else {
      const std::string first = run.FirstErrorLine();
      EXPECT_EQ(first.rfind("kphost: ", 0), 0u) << what;
      for (const std::string& s : c.shown) EXPECT_NE(first.find(s), std::string::npos) << s << "\n" << what;
      // Refused before any work: nothing printed, nothing installed (but
      // for a name only the installed description can check).
      EXPECT_EQ(run.out, "") << what;
      if (!c.installs) {
        EXPECT_FALSE(std::filesystem::exists(root)) << what;
      }
    }
  }
}

// kphost plugin on the recording plug-in (named by KP_PLUGIN_RENDER_FILE in
// place of the render plug-in), and on a render plug-in that is not there.
TEST(KphostProgramTest, PluginWalksTheCoreDriversProtocolOrNamesTheMissingPlugin) {
  struct Case {
    const char* what;
    std::string pluginFile;  // KP_PLUGIN_RENDER_FILE
    int code;
    std::vector<std::string> out;  // lines standard output holds
    std::string firstError;        // words of the first error line
  };
  const std::string missing = (std::filesystem::temp_directory_path() / "kp-no-such-renderhook.so").string();
  const Case cases[] = {
      {"the recording plug-in",
       KP_RECORDING_PLUGIN_PATH,
       0,
       {"render plug-in: renderhook.dll (copied from " + std::string(KP_RECORDING_PLUGIN_PATH) + ")",
        "DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory): S_OK",
        "CreateInstance(IID_IPrintOemUni3): S_OK",
        "GetInfo(OEMGI_GETSIGNATURE): S_OK, 0x52454350 'RECP'",
        "GetInfo(OEMGI_GETVERSION): S_OK, 0x10002",
        "GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES): S_OK, 0x1",
        "PublishDriverInterface: S_OK",
        "EnableDriver: S_OK, driver version 0x10000, 25 functions",
        "  [18] DrvBitBlt",
        "  [24] DrvEscape",
        "  [71] DrvAlphaBlend",
        "DriverDMS: S_OK, 0x109 = HOOK_BITBLT | HOOK_TEXTOUT | HOOK_LINETO",
        "EnablePDEV: S_OK, plug-in PDEV set; surface 2480 x 3508 pixels at 300 x 300 dpi, 24 bits per pixel; "
        "graphics caps 0xD",
        "spool job 1: 37 bytes",
        "DisablePDEV: S_OK",
        "DisableDriver: S_OK",
        "Release: 0 references left",
        "DllCanUnloadNow: S_OK",
        "FreeLibrary: TRUE"},
       ""},
      {"a missing render plug-in", missing, 1, {}, "renderhook.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const std::filesystem::path root = scratch.path() / "root";
    setenv("KP_PLUGIN_RENDER_FILE", c.pluginFile.c_str(), 1);
    const Ran run = RunKphost({"plugin", "--root", root.string(), "--data", (SourceDir() / "data").string()},
                              scratch.path());
    unsetenv("KP_PLUGIN_RENDER_FILE");
    const std::string what = "stdout:\n" + run.out + "stderr:\n" + run.err;
    EXPECT_EQ(run.code, c.code) << what;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const std::string& want : c.out)
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << what;
    if (c.code == 0) {
      EXPECT_EQ(run.err, "") << what;
      // The plug-in was copied under the name the sample driver lists.
      EXPECT_TRUE(std::filesystem::exists(root / "C/Windows/System32/spool/drivers/x64/3/renderhook.dll"));
    } else {
      const std::string first = run.FirstErrorLine();
      EXPECT_EQ(first.rfind("kphost: plugin: ", 0), 0u) << what;
      EXPECT_NE(first.find(c.firstError), std::string::npos) << what;
      EXPECT_NE(first.find(missing), std::string::npos) << "the missing file is named\n" << what;
      EXPECT_EQ(run.out, "") << what;
    }
  }
}

// The size of the sample's plug-in section of the DEVMODE under the Unidrv
// core: the header and the values of the description's features kept in the
// DEVMODE (their data types' sizes), as the store of those features lays
// them out. 0 when the sample cannot be read.
DWORD SampleSectionSize() {
  Scratch scratch;
  kphost::HostSystem system(scratch.path() / "root");
  std::vector<std::u16string> files;
  std::ostringstream err;
  if (!kphost::InstallSampleModel(system.get(), SourceDir() / "data", files, err)) return 0;
  kphost::PrinterHandle printer(kphost::OpenSamplePrinter(PRINTER_ACCESS_USE, err));
  Kppf::PostScriptCoreFlag = Kppf::kCoreUnidrv;
  DWORD size = 0;
  Kppf::CPreservation store;
  Kppf::CDeviceDescription_PlugIn* description = Kppf::CDXDSingleton::Instance().GetDescription(printer.get());
  if (description && store.Initialize(description, printer.get(), "OEMDM_MUST", nullptr, nullptr, false))
    size = Kppf::kPluginDevmodeHeaderSize + store.GetDataSize();
  Kppf::CDXDSingleton::ReleaseDescription();
  return size;
}

// kphost sheet loads the built user-interface plug-in as each core driver
// does: the steps and their answers in order, the DEVMODE it built shown as
// demo shows one, the printing-preferences sheet with its pages, and the
// teardown that lets the module go.
TEST(KphostProgramTest, SheetLoadsTheUiPluginUnderBothCores) {
  const DWORD sectionSize = SampleSectionSize();
  ASSERT_GT(sectionSize, Kppf::kPluginDevmodeHeaderSize);
  const std::string sectionBytes = std::to_string(sectionSize) + " bytes";
  const struct {
    const char* what;
    std::vector<std::string> core;
    std::vector<std::string> want;  // these lines in this order, others between them
  } kCases[] = {
      {"Unidrv",
       {},
       {"core driver: Unidrv", "DllGetClassObject(CLSID_OEMUI, IClassFactory): S_OK",
        "CreateInstance(IPrintOemUI2): S_OK", "GetInfo(OEMGI_GETSIGNATURE): S_OK, 0x4B505046 \"KPPF\"",
        "GetInfo(OEMGI_GETVERSION): S_OK, 0x64050000", "GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES): S_OK, 0x00000001",
        "PublishDriverInterface (asked: IPrintCoreHelperPS, IPrintCoreHelperUni): S_OK",
        "PublishDriverInterface (asked: IPrintCoreUI2): S_OK", "PublishDriverInterface (asked: nothing): E_FAIL",
        // The section's header and the description's DEVMODE features (the
        // secure-print user ID and passcode are kept per user, not in the
        // section).
        "DevMode(OEMDM_SIZE): S_OK, " + sectionBytes, "DevMode(OEMDM_DEFAULT): S_OK", "default DEVMODE:",
        "  plug-in section: " + sectionBytes, kPreferencesPagesAdded,
        PageLine(1, "Basic"), PageLine(2, "Layout"), "sheet ended: CPSUI_CANCEL",
        "DocumentPropertySheets(DESTROY): S_OK", "Release: 0", "DllCanUnloadNow: S_OK", "FreeLibrary: freed"}},
      {"PostScript",
       {"--core", "ps"},
       {"core driver: PostScript", "PublishDriverInterface (asked: IPrintCoreHelperPS): S_OK",
        "PublishDriverInterface (asked: IPrintCoreUI2): S_OK", "PublishDriverInterface (asked: nothing): E_FAIL",
        "DevMode(OEMDM_DEFAULT): S_OK", "default DEVMODE:",
        // The paper and the tray by the PostScript core's keywords, the
        // duplex setting, which no PPD feature holds, in the section.
        "      A4: A4  [public field dmPaperSize 9; core driver's keyword PageSize=A4]",
        "      Auto: Automatic Tray Selection  [public field dmDefaultSource 7; core driver's keyword InputSlot=Auto]",
        "      None: Off  [plug-in section, at byte 6]", kPreferencesPagesAdded,
        "sheet ended: CPSUI_CANCEL", "DllCanUnloadNow: S_OK"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    std::vector<std::string> args = {"sheet", "--root", (scratch.path() / "root").string(), "--data",
                                     (SourceDir() / "data").string()};
    args.insert(args.end(), c.core.begin(), c.core.end());
    const Ran run = RunKphost(args, scratch.path());
    const std::string what = "stdout:\n" + run.out + "stderr:\n" + run.err;
    ASSERT_EQ(run.code, 0) << what;
    EXPECT_EQ(run.err, "") << what;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t at = 0;
    for (const std::string& want : c.want) {
      while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << "missing in order: " << want << "\n" << what;
      if (at == lines.size()) break;
      ++at;
    }
  }
}

// kphost plugin on the render plug-in the tree builds: its answers to the
// core driver's steps and the settings of its PDEV, and a one-page
// document with nothing drawn on it: the sample suppresses blank pages, so
// its spool job stays empty.
TEST(KphostProgramTest, PluginRunsTheRenderPlugin) {
  const struct {
    const char* what;
    std::vector<std::string> ddm;  // the --ddm argument; none: the default ids
    std::vector<std::string> settings;
  } kCases[] = {
      {"the default ids",
       {},
       {"  DDM 20: 600 (0x258), type 2", "  DDM 21: 600 (0x258), type 2", "  DDM 12: 1 (0x1), type 2",
        "  DDM 8205: "}},
      {"ids of --ddm", {"--ddm", "0x14,9999"}, {"  DDM 20: 600 (0x258), type 2", "  DDM 9999: 0 (0x0)"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    std::vector<std::string> args = {"plugin", "--root", (scratch.path() / "root").string(), "--data",
                                     (SourceDir() / "data").string()};
    args.insert(args.end(), c.ddm.begin(), c.ddm.end());
    const Ran run = RunKphost(args, scratch.path());
    const std::string what = "stdout:\n" + run.out + "stderr:\n" + run.err;
    ASSERT_EQ(run.code, 0) << what;
    EXPECT_EQ(run.err, "") << what;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // These lines in this order, others between them.
    std::vector<std::string> want = {
        "GetInfo(OEMGI_GETSIGNATURE): S_OK, 0x4B505046 'KPPF'",
        "GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES): S_OK, 0x1",
        "PublishDriverInterface: S_OK",
        "DevMode(OEMDM_SIZE): S_OK, a section of ",
        "DevMode(OEMDM_DEFAULT): S_OK, DEVMODE of ",
        "EnableDriver: S_OK, driver version 0x10000, 21 functions",
    };
    for (const char* hook : {"[12] DrvRealizeBrush", "[14] DrvStrokePath", "[15] DrvFillPath",
                             "[16] DrvStrokeAndFillPath", "[18] DrvBitBlt", "[19] DrvCopyBits", "[20] DrvStretchBlt",
                             "[23] DrvTextOut", "[24] DrvEscape", "[26] DrvQueryFont", "[27] DrvQueryFontTree",
                             "[28] DrvQueryFontData", "[32] DrvSendPage", "[33] DrvStartPage", "[34] DrvEndDoc",
                             "[35] DrvStartDoc", "[37] DrvGetGlyphMode", "[53] DrvQueryAdvanceWidths",
                             "[69] DrvStretchBltROP", "[71] DrvAlphaBlend", "[74] DrvTransparentBlt"}) {
      want.push_back(std::string("  ") + hook);
    }
    const std::string flags =
        "DriverDMS: S_OK, 0x24EB = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | "
        "HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP";
    want.push_back(flags);
    want.push_back("EnablePDEV: S_OK, plug-in PDEV set; surface ");
    want.push_back(flags);
    want.push_back("DDM settings of the PDEV (QueryDdmValue):");
    want.insert(want.end(), c.settings.begin(), c.settings.end());
    for (const char* tail : {"DrvStartDoc(job 1): TRUE", "DrvStartPage: TRUE", "DrvSendPage: TRUE",
                             "DrvEndDoc: TRUE", "spool job 1: 0 bytes", "DisablePDEV: S_OK",
                             "DisableDriver: S_OK", "Release: 0 references left", "DllCanUnloadNow: S_OK",
                             "FreeLibrary: TRUE"}) {
      want.push_back(tail);
    }
    size_t at = 0;
    for (const std::string& w : want) {
      while (at < lines.size() && lines[at].rfind(w, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << "missing, or out of order: " << w << "\n" << what;
      if (at == lines.size()) break;
      ++at;
    }
    // The surface is the sample's A4 at 600 dpi; the hook table has 21 entries.
    EXPECT_NE(run.out.find("at 600 x 600 dpi"), std::string::npos) << what;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("  [", 0) == 0; }),
              21)
        << what;
  }
}

// kphost plugin shows the surface the render plug-in's PDEV describes for
// the sample (its 4.2 mm margins, 600 dpi) and the PJL job header of its
// model, for the default paper and for A3 set in the DEVMODE.
TEST(KphostProgramTest, PluginShowsTheSurfaceAndTheJobHeaderOfThePdev) {
  const struct {
    const char* what;
    std::vector<std::string> set;
    std::vector<std::string> surface;  // these lines in this order
  } kCases[] = {
      {"the default A4",
       {},
       {"surface of the PDEV:", "  form paper: \"A4\", option A4, code 9",
        "    size 2100 x 2970 (0.1 mm), 152390 x 215523 (1/18432 in)",
        "    printable 42,42 to 2058,2928 (0.1 mm), 3047,3047 to 149342,212475 (1/18432 in)",
        "  media paper: \"A4\", option A4, code 9",
        "  GDIINFO: 600 x 600 dpi, paper 4961 x 7016 pixels, printable 4762 x 6817 pixels at ptlPhysOffset 99,99, "
        "202 x 289 mm",
        "    cBitsPixel 24, ulNumColors 16, ulHTPatternSize 7, ulHTOutputFormat 0, flHTFlags 2, denStyleStep 24",
        "  DEVINFO: flGraphicsCaps 0x11F, cFonts 4, iDitherFormat 5"}},
      {"A3 by --set",
       {"--set", "PaperSize=A3"},
       {"SetOptions(PaperSize=A3): S_OK", "surface of the PDEV:", "  form paper: \"A3\", option A3, code 8",
        "    size 2970 x 4200 (0.1 mm), 215523 x 304781 (1/18432 in)",
        "    printable 42,42 to 2928,4158 (0.1 mm), 3047,3047 to 212475,301733 (1/18432 in)",
        "  media paper: \"A3\", option A3, code 8",
        "  GDIINFO: 600 x 600 dpi, paper 7016 x 9921 pixels, printable 6817 x 9723 pixels at ptlPhysOffset 99,99, "
        "289 x 412 mm"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    std::vector<std::string> args = {"plugin", "--root", (scratch.path() / "root").string(), "--data",
                                     (SourceDir() / "data").string()};
    args.insert(args.end(), c.set.begin(), c.set.end());
    const Ran run = RunKphost(args, scratch.path());
    const std::string what = "stdout:\n" + run.out + "stderr:\n" + run.err;
    ASSERT_EQ(run.code, 0) << what;
    EXPECT_EQ(run.err, "") << what;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<std::string> want = c.surface;
    // The header as the job-header view shows it (ESC spelled out), with
    // PCL XL as the sample's language.
    for (const char* header : {"PJL job header (BuildPjlJobHeader, ", "<ESC>%-12345X@PJL COMMENT DATE=",
                               "@PJL JOB MODE=PRINTER", "@PJL ENTER LANGUAGE=PCLXL"}) {
      want.push_back(header);
    }
    size_t at = 0;
    for (const std::string& w : want) {
      while (at < lines.size() && lines[at].rfind(w, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << "missing, or out of order: " << w << "\n" << what;
      if (at == lines.size()) break;
      ++at;
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// kphost devicedata on the sample: what the sample's device-data source
// (data/sample/KPSAMPLE_devdata.txt) describes, read back through the
// plug-in's reader; tray names come from the model's string modules. A
// sample whose .cdd is missing cannot be opened.
TEST(KphostProgramTest, DeviceDataListsTheSamplesSetOrNamesTheSetItCannotOpen) {
  Scratch scratch;
  const Ran run = RunKphost({"devicedata", "--root", (scratch.path() / "root").string(), "--data",
                             (SourceDir() / "data").string(), "--item", "274,259,0x8001:9,0x8002:2,0x8001:7"},
                            scratch.path());
  const std::string what = "stdout:\n" + run.out + "stderr:\n" + run.err;
  ASSERT_EQ(run.code, 0) << what;
  EXPECT_EQ(run.err, "") << what;
  const std::vector<std::string> lines = Lines(run.out);
  // Each block: its title line, then these lines in this order (other
  // lines may come between them).
  const struct {
    std::string title;
    std::vector<std::string> lines;
  } blocks[] = {
      {"header",
       {"  first description: \"KP device data\"", "  second description: \"KP Sample 3000\"",
        "  data version: 1.0.0", "  format version: 0x2000", "  .cdd file: KPSAMPLE.cdd"}},
      {"properties", {"  27: 1 2 3", "  28: \"KPSAMPLE.RES\"", "  35: \"KPSMPRES.DLL\" \"KPSAMPLE.DLL\""}},
      {"record directory (records in each kind's index)",
       {"  kind 3: 1", "  kind 4: 1", "  kind 5: 4", "  kind 6: 0", "  kind 10: 4", "  kind 11: 4", "  kind 13: 2",
        "  kind 14: 2", "  kind 17: 10", "  kind 25: 0"}},
      {"papers (kind 10; sizes and margins in tenths of a millimetre)",
       {"  paper 9: \"A4\", code 0, size 2100 x 2970, margins left 42, top 42, right 42, bottom 42",
        "  paper 1: \"Letter\", code 0, size 2159 x 2794, margins left 42, top 42, right 42, bottom 42",
        "  paper 8: \"A3\", code 0, size 2970 x 4200, margins left 42, top 42, right 42, bottom 42"}},
      {"trays (kind 5; sizes in tenths of a millimetre)",
       {"  tray 1: \"Automatic Tray Selection\", code 1, sizes 1480 x 2100 to 2970 x 4200",
        "  tray 2: \"Tray 1\", code 4, sizes 1480 x 2100 to 2970 x 4200",
        "  tray 3: \"Tray 2\", code 5, sizes 1480 x 2100 to 2970 x 4200",
        "  tray 4: \"Multi-Purpose Tray\", code 3, sizes 900 x 1400 to 2970 x 6000"}},
      {"fonts (kind 11)",
       {"  font 1: \"Courier\", second name \"Courier\", other names \"Courier New\"",
        "  font 2: \"Helvetica\", second name \"Helvetica\", other names \"Arial\"",
        "  font 3: \"Times\", second name \"Times\", other names \"Times New Roman\"",
        "  font 4: \"Mincho\", second name \"Mincho\", other names (none)"}},
      {"items",
       {"  item 274: status 0 (success), kind 4, record 274 of kind 4, name \"Resolution\"",
        "  item 259: status 0 (success), kind 1, text \"KP Sample 3000\"",
        "  item 0x8001 value 9: status 0 (success), kind 10, record 9 of kind 10, name \"A4\"",
        "  item 0x8002 value 2: status 0 (success), kind 5, record 2 of kind 5, name \"Tray 1\"",
        "  item 0x8001 value 7: status 2 (not found), kind 10"}},
  };
  EXPECT_EQ(lines.at(0), "device data: C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSAMPLE.ddd") << what;
  for (const auto& block : blocks) {
    SCOPED_TRACE(block.title);
    auto at = std::find(lines.begin(), lines.end(), block.title);
    ASSERT_NE(at, lines.end()) << what;
    // The block ends at the next title line.
    const auto end = std::find_if(at + 1, lines.end(), [](const std::string& l) { return l.rfind("  ", 0) != 0; });
    for (const std::string& want : block.lines) {
      const auto found = std::find(at, end, want);
      EXPECT_NE(found, end) << want << "\n" << what;
      if (found != end) at = found;
    }
  }
  // The sample holds four papers (one of them for user sizes), four trays
  // and four fonts: no more.
  auto starting = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(starting("  paper "), 4) << what;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "  paper 262: \"User Defined\", code 255, size 900 x 1400 to 2970 x 6000, margins left 42, top 42, "
                      "right 42, bottom 42"),
            lines.end())
      << what;
  EXPECT_EQ(starting("  tray "), 4) << what;
  EXPECT_EQ(starting("  font "), 4) << what;

  // The sample without its .cdd.
  Scratch broken;
  std::filesystem::create_directories(broken.path() / "data/sample");
  for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "data/sample"))
    if (entry.path().filename() != "KPSAMPLE.cdd")
      std::filesystem::copy_file(entry.path(), broken.path() / "data/sample" / entry.path().filename());
  const Ran failed = RunKphost(
      {"devicedata", "--root", (broken.path() / "root").string(), "--data", (broken.path() / "data").string()},
      broken.path());
  EXPECT_EQ(failed.code, 1) << failed.err;
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.FirstErrorLine(),
            "kphost: devicedata: cannot open the device-data set "
            "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSAMPLE.ddd (it, or the .cdd of the same name "
            "beside it, is missing or malformed)");
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    if (w[0] == '#') break;
    // A double-quoted word with blanks ("Tray 2") is one word, unquoted.
    if (w.size() > 1 && w.front() == '"' && w.back() != '"') {
      for (std::string more; w.back() != '"' && in >> more;) w += " " + more;
      if (w.back() == '"') w = w.substr(1, w.size() - 2);
    }
    words.push_back(w);
  }
  return words;
}

// The lines of the demo's output under the title line that starts with
// `title` (the indented lines up to the next title); `found` tells whether
// the title is there.
std::string Block(const std::string& out, const std::string& title, bool& found) {
  std::istringstream in(out);
  std::string block;
  found = false;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool isTitle = !line.empty() && line[0] != ' ';
    if (isTitle && inside) break;
    if (isTitle && line.rfind(title, 0) == 0) {
      found = inside = true;
    } else if (inside) {
      block += line + "\n";
    }
  }
  return block;
}

// What the README says of the demo: the default DEVMODE, the DEVMODE after
// the one change, which shows something changed, and the job header and
// trailer.
void CheckDemo(const std::string& change, const Ran& run, const std::string& what) {
  ASSERT_EQ(run.code, 0) << what;
  EXPECT_EQ(run.err, "") << what;
  bool haveDefault = false, haveAfter = false, haveHeader = false, haveTrailer = false;
  const std::string before = Block(run.out, "default DEVMODE", haveDefault);
  const std::string after = Block(run.out, "after " + change, haveAfter);
  Block(run.out, "job header", haveHeader);
  Block(run.out, "job trailer", haveTrailer);
  EXPECT_TRUE(haveDefault && haveAfter && haveHeader && haveTrailer) << what;
  EXPECT_NE(before, "") << what;
  EXPECT_NE(before, after) << "the change shows nothing\n" << what;
}

// kphost print: the sample page through the render plug-in, to a file and
// through the language monitor to the device simulator on loopback; the
// job reads back with one page per page asked and its trailer.
TEST(KphostProgramTest, PrintSendsTheSamplePageToAFileAndToTheDevice) {
  Scratch scratch;
  const std::string data = (SourceDir() / "data").string();
  const std::filesystem::path file = scratch.path() / "job.prn";
  Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--pages", "3", "--set",
                       "PaperSize=A3", "--out", file.string()},
                      scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("printed 3 pages of the sample page (33 drawing calls through the plug-in's hooks"),
            std::string::npos)
      << run.out;
  const std::string bytes = ReadFileBytes(file);
  kphost::pclxl::Job job;
  kphost::pclxl::ReadError error;
  ASSERT_TRUE(kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), job,
                                     error))
      << error.Text();
  EXPECT_EQ(job.Count("BeginPage"), 3u);
  EXPECT_EQ(job.Count("EndPage"), 3u);
  const kphost::pclxl::Operator* page = job.First("BeginPage");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Int("MediaSize"), 5) << "A3 from --set, by the device's media code";
  EXPECT_FALSE(page->Has("CustomMediaSize"));
  // The trailer: the job-information comment of the three pages (from the
  // automatic tray selection, INTRAY 0), then EOJ.
  ASSERT_FALSE(job.trailerLines.empty());
  EXPECT_EQ(job.trailerLines.front(), "\x1b%-12345X@PJL COMMENT KPJOBINFO VERSION=1.2.0");
  EXPECT_EQ(job.trailerLines.back(), "@PJL EOJ");
  EXPECT_EQ(std::count(job.trailerLines.begin(), job.trailerLines.end(),
                       "@PJL COMMENT KPJOBINFO PAGEINFO=SIZE[297.0X420.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"),
            3);
  // The page's lines and shapes, on every page.
  const auto pages = job.Pages();
  ASSERT_EQ(pages.size(), 3u);
  for (const auto& ops : pages) {
    std::map<std::string, int> seen;
    for (const kphost::pclxl::Operator* op : ops) ++seen[op->name];
    EXPECT_EQ(seen["PaintPath"], 5) << "the frame and lines, triangle, curved shape, dashed line, hexagon";
    EXPECT_EQ(seen["Rectangle"], 1);
    EXPECT_EQ(seen["Ellipse"], 1);
    EXPECT_EQ(seen["SetClipRectangle"], 1) << "the hatched hexagon's clip";
  }
  bool dashed = false, hatched = false, red = false;
  for (const kphost::pclxl::Operator& op : job.operators) {
    dashed = dashed || op.Has("LineDashStyle");
    hatched = hatched || (op.name == std::string("SetSourceTxMode") && op.Int("TxMode") == 1);
    red = red || op.Array("RGBColor") == std::vector<double>{255, 0, 0};
  }
  EXPECT_TRUE(dashed && hatched && red) << dashed << hatched << red;

  kphost::DeviceSimulator device;
  std::string startError;
  ASSERT_TRUE(device.Start(&startError)) << startError;
  run = RunKphost({"print", "--root", (scratch.path() / "root2").string(), "--data", data, "--port", "IP_127.0.0.1",
                   "--device", "127.0.0.1:" + std::to_string(device.port()), "--show"},
                  scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" BeginPage "), std::string::npos) << "--show lists the job\n" << run.out;
  for (const char* listed : {" LineRelPath ", " points ", " LineDashStyle=", " SetClipRectangle ", " SetPenSource ",
                             " BeginRastPattern ", " Ellipse "})
    EXPECT_NE(run.out.find(listed), std::string::npos) << listed;
  ASSERT_TRUE(device.WaitForClosedSessions(1, std::chrono::seconds(5)));
  const std::string received = device.Received();
  EXPECT_NE(received.find(") HP-PCL XL;2;1;"), std::string::npos);
  EXPECT_NE(received.find("@PJL EOJ"), std::string::npos);

  // Bad command lines are refused before anything is done.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"print", "--root", "r", "--data", data},
        std::vector<std::string>{"print", "--root", "r", "--data", data, "--out", "a", "--port", "FILE1:"},
        std::vector<std::string>{"print", "--root", "r", "--data", data, "--port", "FILE1:"},
        std::vector<std::string>{"print", "--root", "r", "--data", data, "--out", "a", "--pages", "0"},
        std::vector<std::string>{"print", "--root", "r", "--data", data, "--out", "a", "--set", "A3"},
        std::vector<std::string>{"print", "--root", "r", "--data", data, "--out", "a", "--copies", "0"},
        std::vector<std::string>{"print", "--root", "r", "--data", data, "--out", "a", "--copies", "2x"}}) {
    run = RunKphost(bad, scratch.path());
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(run.err.rfind("kphost: print: ", 0), 0u) << run.err;
  }
}

// kphost print of numbered pages that the render plug-in stores and sends
// again: --show ends with the order the sheets leave in.
TEST(KphostProgramTest, PrintListsTheOrderOfStoredPages) {
  const std::string data = (SourceDir() / "data").string();
  const struct {
    std::vector<std::string> options;
    std::string sent;
  } kCases[] = {
      {{"--set", "ReverseOrder=ON", "--pages", "4"}, "sent: page 4, page 3, page 2, page 1"},
      {{"--set", "DeviceCollate=FALSE", "--set", "Collate=ON", "--copies", "2", "--pages", "3"},
       "sent: page 1, page 2, page 3, page 1, page 2, page 3"},
      // Two-sided: each copy begins on a sheet of its own, the odd page's
      // back left blank.
      {{"--set", "Duplex=VERTICAL", "--set", "DeviceCollate=FALSE", "--set", "Collate=ON", "--copies", "2", "--pages",
        "3"},
       "sent: page 1, page 2, page 3, blank sheet, page 1, page 2, page 3, blank sheet"},
      {{"--set", "DeviceCollate=FALSE", "--set", "Collate=OFF", "--copies", "2", "--pages", "2"},
       "sent: page 1, page 2"},
      {{"--set", "LayoutKind=POSTER", "--pages", "2"},
       "sent: page 1, page 1, page 1, page 1, page 2, page 2, page 2, page 2"},
      {{"--set", "LayoutKind=BOOKLET", "--pages", "4"}, "sent: pages 4+1, pages 3+2"},
      {{"--set", "LayoutKind=BOOKLET", "--pages", "8"}, "sent: pages 8+1, pages 7+2, pages 6+3, pages 5+4"},
      // Two-sided by hand: the fronts (ascending from the manual feed, last
      // to first from a tray), then the backs.
      {{"--set", "Duplex=VERTICAL", "--set", "ManualDuplex=TRUE", "--set", "InputBin=MANUAL", "--pages", "6"},
       "sent: page 2, page 4, page 6, page 1, page 3, page 5"},
      {{"--set", "Duplex=VERTICAL", "--set", "ManualDuplex=TRUE", "--pages", "6"},
       "sent: page 6, page 4, page 2, page 1, page 3, page 5"},
      {{"--set", "ManualDuplex=TRUE", "--pages", "3"}, "sent: page 1, page 2, page 3"},
      {{"--pages", "3"}, "sent: page 1, page 2, page 3"},
  };
  for (const auto& c : kCases) {
    Scratch scratch;
    std::vector<std::string> args = {"print", "--root", (scratch.path() / "root").string(), "--data", data};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const char* a : {"--numbered", "--show", "--out"}) args.push_back(a);
    args.push_back((scratch.path() / "job.prn").string());
    const Ran run = RunKphost(args, scratch.path());
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\n" + c.sent + "\n"), std::string::npos) << c.sent << "\n" << run.out;
    // The pages sent again make a sound stream: pages open and end in turn,
    // each with its graphics state balanced.
    const std::string bytes = ReadFileBytes(scratch.path() / "job.prn");
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    ASSERT_TRUE(kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), job,
                                       error))
        << error.Text();
    EXPECT_EQ(kphost::pclxl::testing::StructureFaults(job), std::vector<std::string>{}) << c.sent;
    EXPECT_TRUE(job.hasTrailer) << c.sent;
  }
  // Without --numbered the pages carry no number and no order is listed.
  Scratch scratch;
  const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                             "ReverseOrder=ON", "--pages", "2", "--show", "--out", (scratch.path() / "job.prn").string()},
                            scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("\nsent:"), std::string::npos) << run.out;
}

// kphost print --fax-destinations: a job per destination, the document's
// own spool job and a RAW job on the same printer for each further one,
// each with its header, its destination page (the destination's name and
// number among its texts, the sheet routing tag) and the document's pages;
// --show lists every job with its destination page.
TEST(KphostProgramTest, PrintSendsAFaxToEachDestination) {
  Scratch scratch;
  const std::string data = (SourceDir() / "data").string();
  const std::filesystem::path file = scratch.path() / "fax.prn";
  const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--pages", "2",
                             "--fax-destinations", "3", "--show", "--out", file.string()},
                            scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\nfax to 3 destinations: 3 spool jobs on KP Sample\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", destination 2 (a further RAW job): "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nspool job 3 of 3 (destination 3):\n"), std::string::npos) << run.out;
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    const std::filesystem::path jobFile = k == 0 ? file : scratch.path() / ("fax-" + n + ".prn");
    SCOPED_TRACE(jobFile.string());
    const std::string bytes = ReadFileBytes(jobFile);
    kphost::pclxl::Job job;
    kphost::pclxl::ReadError error;
    ASSERT_TRUE(kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), job,
                                       error))
        << error.Text();
    EXPECT_EQ(kphost::pclxl::testing::StructureFaults(job), std::vector<std::string>{});
    EXPECT_TRUE(job.hasTrailer);
    ASSERT_FALSE(job.pjlLines.empty());
    EXPECT_EQ(job.pjlLines.back(), "@PJL ENTER LANGUAGE=PCLXL") << "its own header";
    // The destination page, then the two pages of the document.
    const auto pages = job.Pages();
    const auto records = job.PageFaxRecords();
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(records[0].size(), 1u);
    EXPECT_TRUE(records[1].empty() && records[2].empty());
    std::vector<std::string> texts;
    for (const auto& e : records[0][0]->elements)
      if (e.kind == 'd') texts.push_back(e.text);
    for (const std::string& text :
         std::vector<std::string>{"FAX", "To:", "Destination " + n, "0100-555-100" + n, "Kesto Palvane"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    bool routed = false;
    for (const kphost::pclxl::Operator* op : pages[0])
      routed = routed || op->Text("CommentData").value_or("") == "KPSR=00";
    EXPECT_TRUE(routed);
    size_t documentTexts = 0;
    for (size_t p = 1; p < pages.size(); ++p)
      for (const kphost::pclxl::Operator* op : pages[p]) documentTexts += op->name == std::string("Text");
    EXPECT_EQ(documentTexts, 4u) << "the sample page's two lines on each page";
    EXPECT_NE(run.out.find("destination page of spool job " + n + " (destination " + n + "):\n  text \"FAX\" at "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  text \"Destination " + n + "\" at "), std::string::npos) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "fax-4.prn"));

  // The count is a number of destinations from 1 to 9.
  for (const char* bad : {"0", "10", "3x", "-1"}) {
    const Ran refused = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data,
                                   "--fax-destinations", bad, "--out", file.string()},
                                  scratch.path());
    EXPECT_EQ(refused.code, 2) << bad;
    EXPECT_NE(refused.FirstErrorLine().find("--fax-destinations takes a number of destinations from 1 to 9"),
              std::string::npos)
        << refused.err;
  }
}

// kphost print --set JobType=Fax --fax-file: the destinations another
// program left for the job in the user's temporary folder go into the job
// header after the fax's mode line, and the job deletes the file (the print
// fails when the file is left); a file the job cannot take is refused
// before the print.
TEST(KphostProgramTest, PrintTakesAFaxJobsDestinationsFromTheOneTimeFile) {
  Scratch scratch;
  const std::string data = (SourceDir() / "data").string();
  const std::filesystem::path destinations = scratch.path() / "destinations.txt";
  {
    std::ofstream file(destinations, std::ios::binary);
    file << "Harbour Office\n0100-555-2002\n";
  }
  const std::filesystem::path job = scratch.path() / "fax.prn";
  const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                             "JobType=Fax", "--fax-file", destinations.string(), "--out", job.string()},
                            scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("fax destinations: 29 bytes of " + destinations.string() + " read by the job"),
            std::string::npos)
      << run.out;
  const std::string bytes = ReadFileBytes(job);
  kphost::pclxl::Job read;
  kphost::pclxl::ReadError error;
  ASSERT_TRUE(
      kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), read, error))
      << error.Text();
  std::vector<std::string> lines;
  for (std::string line : read.pjlLines) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
  }
  const auto mode = std::find(lines.begin(), lines.end(), "@PJL JOB MODE=DIRECTFAX");
  ASSERT_NE(mode, lines.end()) << bytes.substr(0, 600);
  const auto name = std::find(mode, lines.end(), "Harbour Office");
  ASSERT_NE(name, lines.end());
  ASSERT_NE(name + 1, lines.end());
  EXPECT_EQ(name[1], "0100-555-2002");

  struct Refused {
    std::vector<std::string> options;
    std::string content;
    int code;
    std::string error;
  };
  const std::vector<Refused> kRefused = {
      {{}, "x\n", 2, "--fax-file goes with --set JobType=Fax"},
      {{"--set", "JobType=Fax"}, "", 1, "holds 0 bytes; a fax job takes 1 to 25711 bytes"},
      {{"--set", "JobType=Fax"}, std::string(25712, 'd'), 1, "holds 25712 bytes; a fax job takes 1 to 25711 bytes"},
      {{"--set", "JobType=Fax", "--fax-destinations", "2"}, "x\n", 2, "--fax-file does not go with --fax-destinations"},
  };
  for (const Refused& c : kRefused) {
    {
      std::ofstream file(destinations, std::ios::binary | std::ios::trunc);
      file << c.content;
    }
    std::vector<std::string> args = {"print", "--root", (scratch.path() / "root").string(), "--data", data};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const std::string& a : {std::string("--fax-file"), destinations.string(), std::string("--out"), job.string()})
      args.push_back(a);
    const Ran refused = RunKphost(args, scratch.path());
    EXPECT_EQ(refused.code, c.code) << c.error << "\n" << refused.err;
    EXPECT_NE(refused.FirstErrorLine().find(c.error), std::string::npos) << refused.err;
  }
}

// kphost print --set JobType=Fax --fax-cover through the stand-in Unidrv
// core: the host's fax library answers the job's prompt with three
// destinations, which go into the job header, and a cover sheet, which the
// job data hands to the render plug-in as item 8195; the job's page
// information lists the cover's page (A4, as the library chose) before the
// document's two Letter pages.
TEST(KphostProgramTest, PrintSendsAFaxCoverSheetBeforeTheDocumentsPages) {
  Scratch scratch;
  const std::string data = (SourceDir() / "data").string();
  const std::filesystem::path job = scratch.path() / "fax.prn";
  const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                             "JobType=Fax", "--set", "PaperSize=LETTER", "--pages", "2", "--fax-cover", "--show",
                             "--out", job.string()},
                            scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\nfax cover sheet: job-data item 8195 of "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n    item 8195 (fax cover sheet), "), std::string::npos) << run.out;
  const std::string bytes = ReadFileBytes(job);
  kphost::pclxl::Job read;
  kphost::pclxl::ReadError error;
  ASSERT_TRUE(
      kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), read, error))
      << error.Text();
  const auto strip = [](std::vector<std::string> lines) {
    for (std::string& line : lines)
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return lines;
  };
  const std::vector<std::string> header = strip(read.pjlLines);
  const auto mode = std::find(header.begin(), header.end(), "@PJL JOB MODE=DIRECTFAX");
  ASSERT_NE(mode, header.end());
  const auto first = std::find(mode, header.end(), "Harbour Office");
  ASSERT_NE(first, header.end());
  ASSERT_GE(header.end() - first, 6);
  EXPECT_EQ(std::vector<std::string>(first, first + 6),
            (std::vector<std::string>{"Harbour Office", "0100-555-1001", "River Depot", "0100-555-1002", "Hill Works",
                                      "0100-555-1003"}));
  std::vector<std::string> pages;
  bool physical = false;
  for (const std::string& line : strip(read.trailerLines)) {
    const std::string info = "@PJL COMMENT KPJOBINFO PAGEINFO=";
    if (line.rfind(info, 0) == 0) pages.push_back(line.substr(info.size(), line.find(':') - info.size()));
    physical = physical || line == "@PJL COMMENT KPJOBINFO PHYSICALPAGES=3";
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"SIZE[210.0X297.0]", "SIZE[215.9X279.4]", "SIZE[215.9X279.4]"}));
  EXPECT_TRUE(physical) << "the cover's page and the document's two";

  // The cover sheet's library answers only a fax job.
  const Ran refused = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data,
                                 "--fax-cover", "--out", job.string()},
                                scratch.path());
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.FirstErrorLine().find("--fax-cover goes with --set JobType=Fax"), std::string::npos)
      << refused.err;
}

// kphost print of six pages, four to a side, two-sided, in two collated
// copies: the logical and physical pages' comments and tags, and the
// job-information comment of the trailer, as --show lists them.
TEST(KphostProgramTest, PrintShowsThePagesOfTheJob) {
  Scratch scratch;
  const std::string data = (SourceDir() / "data").string();
  const std::filesystem::path file = scratch.path() / "job.prn";
  const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                             "PagesPerSheet=FOUR_UP", "--set", "Duplex=VERTICAL", "--copies", "2", "--pages", "6",
                             "--out", file.string(), "--show"},
                            scratch.path());
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = run.out.find(text); at != std::string::npos; at = run.out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(" BeginPage "), 2u) << run.out;
  EXPECT_EQ(count(" EndPage\n"), 2u);
  EXPECT_EQ(count(" Comment CommentData=ubyte_array:\"KPSR=00\"\n"), 6u) << "one per logical page";
  EXPECT_EQ(count(" Comment CommentData=ubyte_array:\"KPPC=01\"\n"), 2u) << "one per physical page";
  EXPECT_EQ(count(" Comment CommentData=ubyte_array:\"KPDD=01\"\n"), 2u);
  EXPECT_EQ(count("pjl: @PJL SET DUPLEX=ON\n"), 1u);
  for (const char* line : {"NUP=4", "DUPLEXTYPE=DUPLEX", "JOBCOPIES=2", "PAGECOPIES=1", "PHYSICALPAGES=2",
                           "LOGICALPAGES=6", "ESTIMATEDSHEETS=2", "END"})
    EXPECT_EQ(count(std::string("trailer: @PJL COMMENT KPJOBINFO ") + line + "\n"), 1u) << line;
  EXPECT_EQ(count("trailer: @PJL COMMENT KPJOBINFO PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:"
                  "DUPLEX[DUPLEX]\n"),
            2u);
  EXPECT_EQ(count("trailer: @PJL EOJ\n"), 1u);
}

// kphost print of eight pages, 2, 4 or 9 to a side in two page orders, with
// frames: --show lists each sheet's page transforms (one per page, then the
// sheet's own for its frames and the identity after them) and a frame
// around each page of the sheet. The pages of a side are in their slots in
// the order asked, turned a quarter for two to a side.
TEST(KphostProgramTest, PrintPlacesThePagesOfASideInTheirOrder) {
  struct Case {
    const char* perSide;
    const char* order;
    int pages, columns, rows;
    int angle;
    // The slot (column, row from the top left) of each page of a full side.
    std::vector<std::pair<int, int>> slots;
  } cases[] = {
      {"TWO_UP", "RIGHT_THEN_DOWN", 2, 1, 2, 90, {{0, 1}, {0, 0}}},
      {"FOUR_UP", "RIGHT_THEN_DOWN", 4, 2, 2, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"FOUR_UP", "DOWN_THEN_LEFT", 4, 2, 2, 0, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
      {"NINE_UP", "DOWN_THEN_RIGHT", 9, 3, 3, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.perSide) + " " + c.order);
    Scratch scratch;
    const std::string data = (SourceDir() / "data").string();
    const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                               std::string("PagesPerSheet=") + c.perSide, "--set",
                               std::string("NupPageOrder=") + c.order, "--set", "NupFrames=ON", "--pages", "8",
                               "--out", (scratch.path() / "job.prn").string(), "--show"},
                              scratch.path());
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    struct Transform {
      double x, y, sx;
      int angle;
    };
    std::map<int, std::vector<Transform>> transforms;
    std::map<int, std::vector<std::array<long, 4>>> frames;
    for (const std::string& line : Lines(run.out)) {
      int sheet = 0, angle = 0;
      double x = 0, y = 0, sx = 0, sy = 0;
      long l = 0, t = 0, r = 0, b = 0;
      if (std::sscanf(line.c_str(), "sheet %d: transform origin %lf,%lf angle %d scale %lf,%lf", &sheet, &x, &y,
                      &angle, &sx, &sy) == 6) {
        transforms[sheet].push_back({x, y, sx, angle});
      } else if (std::sscanf(line.c_str(), "sheet %d: frame %ld,%ld to %ld,%ld", &sheet, &l, &t, &r, &b) == 5) {
        frames[sheet].push_back({l, t, r, b});
      }
    }
    const size_t sheets = static_cast<size_t>((8 + c.pages - 1) / c.pages);
    ASSERT_EQ(transforms.size(), sheets) << run.out;
    ASSERT_EQ(frames.size(), sheets) << run.out;
    // The first sheet: a page in each slot, turned as asked, in the order
    // asked; the frame of each slot holds the page placed in it.
    const int onFirst = std::min(8, c.pages);
    ASSERT_GE(transforms[1].size(), static_cast<size_t>(onFirst + 1)) << run.out;
    ASSERT_EQ(frames[1].size(), static_cast<size_t>(onFirst)) << run.out;
    const auto& last = transforms[1].back();
    EXPECT_EQ(last.x, 0);
    EXPECT_EQ(last.y, 0);
    EXPECT_EQ(last.angle, 0) << "the identity after the frames";
    // The sheet's transform the frames are drawn under (a move by the
    // printable offsets) is written unless the last page's is the same.
    const auto& sheet = transforms[1][transforms[1].size() - 2];
    std::vector<std::pair<double, double>> origins;
    for (int page = 0; page < onFirst; ++page) {
      SCOPED_TRACE(page);
      const Transform& p = transforms[1][page];
      EXPECT_EQ(p.angle, c.angle);
      EXPECT_LT(p.sx, 1.0);
      const auto& f = frames[1][page];
      // The frame's slot on the sheet (frames are drawn under the sheet's
      // move).
      const double left = f[0] + sheet.x, top = f[1] + sheet.y, right = f[2] + sheet.x, bottom = f[3] + sheet.y;
      const double slotW = (right - left), slotH = (bottom - top);
      const int column = static_cast<int>((left - 99) / slotW + 0.5), row = static_cast<int>((top - 99) / slotH + 0.5);
      EXPECT_EQ(column, c.slots[page].first);
      EXPECT_EQ(row, c.slots[page].second);
      // The page's printable origin lies inside its frame.
      EXPECT_GE(p.x, left - 3);
      EXPECT_LE(p.x, right + 3);
      EXPECT_GE(p.y, top - 3);
      EXPECT_LE(p.y, bottom + 3);
      origins.emplace_back(p.x, p.y);
    }
    std::sort(origins.begin(), origins.end());
    EXPECT_EQ(std::adjacent_find(origins.begin(), origins.end()), origins.end()) << "each page a slot of its own";
  }
}

// kphost print with each image compression of the sample: --show lists
// the page's two images (the 24-bit patch and the 1-bit logo) with the
// compression of their blocks.
TEST(KphostProgramTest, PrintShowsTheImagesWithTheCompressionSet) {
  const std::string data = (SourceDir() / "data").string();
  struct Case {
    const char* option;
    const char* photoBlock;
    const char* logoBlock;
  } cases[] = {{"NONE", "  block 0+128: none, 32768 bytes\n", "  block 0+32: none, 256 bytes\n"},
               // In raster mode the grey photograph is run-length coded and
               // the grey logo goes plain.
               {"RASTER", "  block 0+128: RLE, ", "  block 0+32: none, 256 bytes\n"},
               {"JPEG", "  block 0+128: JPEG, ", "  block 0+32: none, 256 bytes\n"}};
  for (const Case& c : cases) {
    Scratch scratch;
    const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                               std::string("ImageCompression=") + c.option, "--out",
                               (scratch.path() / "job.prn").string(), "--show"},
                              scratch.path());
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // The sample job prints in grey: both images are sent in grey.
    const size_t photo = run.out.find(": 256x128 eGray 8-bit direct, 1 block\n");
    const size_t logo = run.out.find(": 64x32 eGray 1-bit indexed, 1 block\n");
    ASSERT_NE(photo, std::string::npos) << run.out;
    ASSERT_NE(logo, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(c.photoBlock, photo), run.out.find('\n', photo) + 1) << c.option;
    EXPECT_EQ(run.out.find(c.logoBlock, logo), run.out.find('\n', logo) + 1) << c.option;
  }
}

// kphost print in black and white and in colour: the physical page's
// colour tag, the photograph and the logo's palette in grey or in RGB, the
// red of the triangle, and the page's mode in the trailer, as --show lists
// them.
TEST(KphostProgramTest, PrintShowsTheColoursOfTheOutputColorSet) {
  const std::string data = (SourceDir() / "data").string();
  struct Case {
    const char* option;
    const char* tag;
    const char* photo;
    const char* logoPalette;
    const char* mode;
  } cases[] = {
      {"GRAY", "KPPC=01", ": 256x128 eGray 8-bit direct, 1 block\n",
       " SetColorSpace ColorSpace=ubyte:1(eGray) PaletteDepth=ubyte:2(e8Bit) PaletteData=ubyte_array:[0 255]\n",
       ":MODE[MONOCHROME]:"},
      {"COLOR", "KPPC=03", ": 256x128 eRGB 8-bit direct, 1 block\n",
       " SetColorSpace ColorSpace=ubyte:2(eRGB) PaletteDepth=ubyte:2(e8Bit) PaletteData=ubyte_array:[0 0 0 255 255 "
       "255]\n",
       ":MODE[COLOR]:"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                               std::string("OutputColor=") + c.option, "--out", (scratch.path() / "job.prn").string(),
                               "--show"},
                              scratch.path());
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string(" Comment CommentData=ubyte_array:\"") + c.tag + "\"\n"), std::string::npos)
        << c.option << "\n" << run.out;
    EXPECT_NE(run.out.find(c.photo), std::string::npos) << c.option;
    EXPECT_NE(run.out.find(c.logoPalette), std::string::npos) << c.option;
    EXPECT_NE(run.out.find(" SetBrushSource RGBColor=ubyte_array:[255 0 0]\n"), std::string::npos) << c.option;
    EXPECT_NE(run.out.find(c.mode), std::string::npos) << c.option;
  }
  // An option the sample does not have is refused.
  Scratch scratch;
  const Ran run = RunKphost({"print", "--root", (scratch.path() / "root").string(), "--data", data, "--set",
                             "OutputColor=SEPIA", "--out", (scratch.path() / "job.prn").string()},
                            scratch.path());
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("the core driver has no option OutputColor=SEPIA"), std::string::npos) << run.err;
}

// The solid colours of the sample page's brushes (SetBrushSource RGBColor,
// in the order written) in the job that kphost print writes with `settings`.
std::vector<std::array<int, 3>> PrintedBrushColours(const std::vector<std::string>& settings, std::string& shown) {
  Scratch scratch;
  std::vector<std::string> args = {"print", "--root", (scratch.path() / "root").string(), "--data",
                                   (SourceDir() / "data").string()};
  for (const std::string& setting : settings) {
    args.push_back("--set");
    args.push_back(setting);
  }
  for (const char* word : {"--out", "job.prn", "--show"}) args.push_back(word);
  args[args.size() - 2] = (scratch.path() / "job.prn").string();
  const Ran run = RunKphost(args, scratch.path());
  shown = Joined(args) + "\nstdout:\n" + run.out + "stderr:\n" + run.err;
  std::vector<std::array<int, 3>> colours;
  if (run.code != 0) return colours;
  const std::string bytes = ReadFileBytes(scratch.path() / "job.prn");
  kphost::pclxl::Job read;
  kphost::pclxl::ReadError error;
  if (!kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), read, error))
    return colours;
  for (const auto* op : read.All("SetBrushSource")) {
    const auto rgb = op->Array("RGBColor");
    if (rgb && rgb->size() == 3)
      colours.push_back({static_cast<int>((*rgb)[0]), static_cast<int>((*rgb)[1]), static_cast<int>((*rgb)[2])});
  }
  return colours;
}

// kphost print --set of the sample's colour adjustment and colour
// correction: the grey, red, green and blue brushes of the sample page as
// the colour settings make them (each component within one level).
// Brightness b adds b / 2; saturation s moves a colour from its luminance
// (0.3 R + 0.59 G + 0.11 B) by the factor 1 + s / 200 below 0 and 1 + s / 100
// above; contrast c moves each component by 0.003 c (Y - 255). The monitor
// description gives the sRGB values of a monitor of that white and gamma;
// the wide-gamut profile installed in the colour folder keeps greys neutral
// and maps its green as lcms2 does.
TEST(KphostProgramTest, PrintShowsTheColoursOfTheColourAdjustmentAndCorrection) {
  using Rgb = std::array<int, 3>;
  std::string shown;
  const std::vector<Rgb> plain = PrintedBrushColours({"OutputColor=COLOR"}, shown);
  const Rgb grey{128, 128, 128}, red{255, 0, 0}, green{0, 128, 0}, blue{0, 0, 255};
  const auto at = [&](const Rgb& colour) {
    return static_cast<size_t>(std::find(plain.begin(), plain.end(), colour) - plain.begin());
  };
  for (const Rgb& colour : {grey, red, green, blue}) ASSERT_LT(at(colour), plain.size()) << shown;
  const std::vector<std::string> adjust = {"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorAdjustTarget=ALL"};
  const std::vector<std::string> monitor = {"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorCorrection=MONITOR"};
  struct Case {
    std::vector<std::string> base;
    std::vector<std::string> more;
    Rgb grey, red, green, blue;
  } cases[] = {
      {adjust, {"ColorBrightness=HIGH"}, {148, 148, 148}, {255, 20, 20}, {20, 148, 20}, {20, 20, 255}},
      {adjust, {"ColorBrightness=LOW"}, {108, 108, 108}, {235, 0, 0}, {0, 108, 0}, {0, 0, 235}},
      {adjust, {"ColorSaturation=LOW"}, {128, 128, 128}, {166, 38, 38}, {38, 102, 38}, {14, 14, 142}},
      {adjust, {"ColorSaturation=HIGH"}, {128, 128, 128}, {255, 0, 0}, {0, 180, 0}, {0, 0, 255}},
      {adjust, {"ColorContrast=HIGH"}, {109, 109, 109}, {228, 0, 0}, {0, 101, 0}, {0, 0, 221}},
      {adjust, {"ColorContrast=LOW"}, {147, 147, 147}, {255, 27, 27}, {27, 155, 27}, {34, 34, 255}},
      // Nothing adjusted without the adjustment mode, or without the objects
      // to adjust; the saturation is not read in black and white.
      {{"OutputColor=COLOR", "ColorAdjustTarget=ALL"}, {"ColorBrightness=HIGH"}, grey, red, green, blue},
      {{"OutputColor=COLOR", "ColorAdjustMode=ON"}, {"ColorBrightness=HIGH"}, grey, red, green, blue},
      {{"OutputColor=GRAY", "ColorAdjustMode=ON", "ColorAdjustTarget=ALL"}, {"ColorSaturation=LOW"}, grey, red, green,
       blue},
      // A 6500 K monitor of gamma 2.2 is close to sRGB; of gamma 1.8 its
      // middle grey is lighter in sRGB.
      {monitor, {"ProGammaCorrection=DARK"}, {129, 129, 129}, red, {0, 129, 0}, blue},
      {monitor, {}, {146, 146, 146}, {255, 0, 0}, {0, 146, 0}, {0, 0, 255}},
      {{"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorCorrection=ICC", "ColorProfileUse=ON",
        "ColorProfile=KPWIDE.ICC"},
       {},
       {129, 129, 129},
       {-1, -1, -1},
       {0, 129, 0},
       {-1, -1, -1}},
      // The profile is not read unless the correction asks for it.
      {{"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorProfileUse=ON", "ColorProfile=KPWIDE.ICC"}, {}, grey, red,
       green, blue},
  };
  for (const Case& c : cases) {
    std::vector<std::string> settings = c.base;
    settings.insert(settings.end(), c.more.begin(), c.more.end());
    const std::vector<Rgb> got = PrintedBrushColours(settings, shown);
    ASSERT_EQ(got.size(), plain.size()) << shown;
    const std::pair<Rgb, Rgb> expected[] = {{grey, c.grey}, {red, c.red}, {green, c.green}, {blue, c.blue}};
    for (const auto& [before, after] : expected) {
      if (after[0] < 0) continue;  // not compared
      const Rgb& is = got[at(before)];
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(is[k], after[k], 1) << "component " << k << " of " << before[0] << " " << before[1] << " "
                                        << before[2] << "\n" << shown;
    }
  }
  // A monitor white of 9300 K turns the grey blue, 5000 K yellow.
  const std::vector<Rgb> cool = PrintedBrushColours(
      {"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorCorrection=MONITOR", "ProColorTemperature=K9300"}, shown);
  ASSERT_EQ(cool.size(), plain.size()) << shown;
  EXPECT_LT(cool[at(grey)][0], cool[at(grey)][1]) << shown;
  EXPECT_LT(cool[at(grey)][1], cool[at(grey)][2]) << shown;
  const std::vector<Rgb> warm = PrintedBrushColours(
      {"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorCorrection=MONITOR", "ProColorTemperature=K5000"}, shown);
  ASSERT_EQ(warm.size(), plain.size()) << shown;
  EXPECT_GT(warm[at(grey)][0], warm[at(grey)][2]) << shown;
  // The --show listing names the adjusted colours.
  PrintedBrushColours({"OutputColor=COLOR", "ColorAdjustMode=ON", "ColorAdjustTarget=ALL", "ColorBrightness=HIGH"},
                      shown);
  EXPECT_NE(shown.find(" SetBrushSource RGBColor=ubyte_array:[148 148 148]\n"), std::string::npos) << shown;
}

// The README's commands and examples, each run as the README shows it (from
// the checkout's root) and checked for what the README says it does; the
// system root of each is a fresh folder (one for all the watermark commands,
// which keep the user's registry from run to run), and the device of `send`
// the loopback device.
// kphost print with the job's special pages: with pfsst_QPIF_SpecialPages
// ON the plug-in writes them as the XML job ticket in front of the PJL job
// header, the sample's media named by its description's keywords.
TEST(KphostProgramTest, PrintWritesTheSpecialPagesTicketInFrontOfTheHeader) {
  Scratch scratch;
  const std::string data = (SourceDir() / "data").string();
  const std::filesystem::path file = scratch.path() / "job.prn";
  int roots = 0;
  auto print = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"print", "--root", (scratch.path() / ("root" + std::to_string(++roots))).string(),
                                     "--data", data, "--out", file.string()};
    args.insert(args.end(), more.begin(), more.end());
    return RunKphost(args, scratch.path());
  };
  auto read = [&](kphost::pclxl::Job& job) {
    const std::string bytes = ReadFileBytes(file);
    kphost::pclxl::ReadError error;
    EXPECT_TRUE(kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), job,
                                       error))
        << error.Text();
    return bytes;
  };
  const std::vector<std::string> ticketLines = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<qpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\">",
      "\t<job-template-attributes>",
      "\t\t<cover-front syntax=\"collection\">",
      "\t\t\t<cover-type syntax=\"keyword\">print-front</cover-type>",
      "\t\t\t<media-col syntax=\"collection\">",
      "\t\t\t\t<media-type syntax=\"keyword\">stationery</media-type>",
      "\t\t\t\t<media-color syntax=\"keyword\">white</media-color>",
      "\t\t\t\t<media-size syntax=\"collection\">",
      "\t\t\t\t\t<x-dimension syntax=\"integer\">21000</x-dimension>",
      "\t\t\t\t\t<y-dimension syntax=\"integer\">29700</y-dimension>",
      "\t\t\t\t</media-size>",
      "\t\t\t</media-col>",
      "\t\t</cover-front>",
      "\t\t<insert-sheet syntax=\"1setOf\">",
      "\t\t\t<value syntax=\"collection\">",
      "\t\t\t\t<insert-after-page-number syntax=\"integer\">1</insert-after-page-number>",
      "\t\t\t\t<insert-count syntax=\"integer\">1</insert-count>",
      "\t\t\t\t<media-col syntax=\"collection\">",
      "\t\t\t\t\t<media-type syntax=\"keyword\">tab-stock</media-type>",
      "\t\t\t\t\t<media-color syntax=\"keyword\">blue</media-color>",
      "\t\t\t\t\t<media-size syntax=\"collection\">",
      "\t\t\t\t\t\t<x-dimension syntax=\"integer\">20000</x-dimension>",
      "\t\t\t\t\t\t<y-dimension syntax=\"integer\">28000</y-dimension>",
      "\t\t\t\t\t</media-size>",
      "\t\t\t\t</media-col>",
      "\t\t\t</value>",
      "\t\t</insert-sheet>",
      "\t</job-template-attributes>",
      "</qpif>"};
  std::string ticket;
  for (const std::string& line : ticketLines) ticket += (ticket.empty() ? "" : "\r\n") + line;

  Ran run = print({"--set", "pfsst_QPIF_SpecialPages=ON", "--special-pages", "sample", "--show"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  kphost::pclxl::Job job;
  const std::string bytes = read(job);
  // The ticket, then at once the header's universal exit.
  EXPECT_EQ(bytes.substr(0, ticket.size() + 9), ticket + "\x1b%-12345X") << bytes.substr(0, 2000);
  EXPECT_EQ(job.ticket, ticket);
  ASSERT_FALSE(job.pjlLines.empty());
  EXPECT_EQ(job.pjlLines.front().rfind("\x1b%-12345X@PJL", 0), 0u);
  EXPECT_EQ(job.Count("BeginPage"), 1u) << "the document prints as before";
  EXPECT_NE(run.out.find("special pages of the job: 8283 bytes of SpecialPagesSummary (the host's: a front cover "
                         "and an insert) among the job data's feature/option pairs\n"),
            std::string::npos)
      << run.out;
  // --show lists the ticket line by line, its tabs kept.
  std::string listed;
  for (const std::string& line : ticketLines) listed += "ticket: " + line + "\n";
  EXPECT_NE(run.out.find(listed + "pjl: \\x1b%-12345X@PJL"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("job ticket in front of the PJL job header: " + std::to_string(ticket.size()) + " bytes\n"),
            std::string::npos)
      << run.out;

  // The sample's ticket passes xmllint against the ticket's schema.
  if (kp_testing::FindProgram("xmllint").empty()) {
    ADD_FAILURE() << "xmllint is not installed (scripts/setup.sh installs it)";
  } else {
    std::ofstream(scratch.path() / "ticket.xml", std::ios::binary) << job.ticket;
    const auto lint = kphost::pclxl::testing::RunProgram(
        {"xmllint", "--noout", "--relaxng", (SourceDir() / "render/job/testdata/qpif_ticket.rng").string(),
         (scratch.path() / "ticket.xml").string()},
        scratch.path());
    EXPECT_TRUE(lint.Succeeded()) << lint.Describe();
  }

  // With the owner's job data the pairs travel in the same block.
  run = print({"--set", "pfsst_QPIF_SpecialPages=ON", "--special-pages", "sample", "--owner", "ann", "--account",
               "4711"});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  read(job);
  EXPECT_EQ(job.ticket, ticket);
  EXPECT_NE(std::find(job.pjlLines.begin(), job.pjlLines.end(), "@PJL SET JOBATTR=\"@JOAU=ann\""), job.pjlLines.end());

  // A value of the host's file: a back cover on A3 from the inserter.
  std::vector<char> value(8283, 0);
  const unsigned char back[] = {1, 0, 0, 0, 2, 14, 2, 8, 0, 1, 1, 65, 97, 112, 0, 0, 0, 0};
  std::copy(std::begin(back), std::end(back), value.begin());
  std::ofstream(scratch.path() / "back.bin", std::ios::binary).write(value.data(), static_cast<std::streamsize>(value.size()));
  run = print({"--set", "pfsst_QPIF_SpecialPages=ON", "--special-pages", (scratch.path() / "back.bin").string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  read(job);
  EXPECT_NE(job.ticket.find("\t\t<cover-back syntax=\"collection\">\r\n"
                            "\t\t\t<cover-type syntax=\"keyword\">print-none</cover-type>\r\n"
                            "\t\t\t<media-col syntax=\"collection\">\r\n"
                            "\t\t\t\t<media-type syntax=\"name\">interposer</media-type>\r\n"
                            "\t\t\t</media-col>\r\n"
                            "\t\t</cover-back>\r\n"),
            std::string::npos)
      << job.ticket;

  // No ticket: the feature off (its default, and "on" is not "ON"), no
  // special pages, or a value that is not a record list (a record of a
  // type there is none of); the header is the job's first line each time.
  value[4] = 7;
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{"--special-pages", "sample", "--show"},
        std::vector<std::string>{"--set", "pfsst_QPIF_SpecialPages=ON"},
        std::vector<std::string>{"--set", "pfsst_QPIF_SpecialPages=ON", "--special-pages", (scratch.path() / "bad.bin").string(),
                                 "--show"}}) {
    SCOPED_TRACE(Joined(more));
    std::ofstream(scratch.path() / "bad.bin", std::ios::binary).write(value.data(), 18);
    run = print(more);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(read(job).rfind("\x1b%-12345X@PJL", 0), 0u);
    EXPECT_EQ(job.ticket, "");
    if (more.back() == "--show") EXPECT_NE(run.out.find("no job ticket in front of the PJL job header\n"), std::string::npos);
  }
  run = print({"--set", "pfsst_QPIF_SpecialPages=on"});
  EXPECT_EQ(run.code, 1) << "the core driver has no option on";

  // A file that is not there or longer than the setting is refused.
  for (const auto& [name, size] : {std::pair<std::string, size_t>{"missing.bin", 0}, {"long.bin", 8284}}) {
    if (size) std::ofstream(scratch.path() / name, std::ios::binary) << std::string(size, '\0');
    run = print({"--special-pages", (scratch.path() / name).string()});
    EXPECT_EQ(run.code, 1) << name;
    EXPECT_EQ(run.FirstErrorLine().rfind("kphost: print: --special-pages: ", 0), 0u) << run.err;
  }
}

TEST(KphostProgramTest, ReadmeCommandsDoWhatTheReadmeSays) {
  const std::string readme = ReadFileBytes(SourceDir() / "README.md");
  ASSERT_NE(readme, "");
  // What scripts/run.sh runs once the machine is set up and kphost built:
  // its last line, `exec build/host/kphost ... "$@"`.
  std::vector<std::string> runScript;
  {
    std::istringstream in(ReadFileBytes(SourceDir() / "scripts/run.sh"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("exec ", 0) == 0) runScript = Words(line.substr(5));
  }
  ASSERT_FALSE(runScript.empty()) << "scripts/run.sh runs no program";

  std::vector<std::string> settings;  // FEATURE=OPTION of the demo examples
  std::vector<std::string> changed;   // the DEVMODE each of them shows after the change
  std::vector<std::string> featureLists;
  bool ranScript = false, ranDemo = false, ranSend = false, ranDeviceData = false, ranPlugin = false, ranShow = false, ranBmp = false,
       ranSpecialPages = false, ranPrint = false, ranTicket = false, ranAdc = false, ranDdm = false, ranWatermark = false,
       ranFavorites = false, ranXdraw = false;
  Scratch watermarkRoot;
  std::string exportedFavorite;  // the file the README's favorites export wrote, for its check
  std::istringstream in(readme);
  bool blank = true, code = false;
  for (std::string line; std::getline(in, line);) {
    code = line.rfind("    ", 0) == 0 && (blank || code);
    blank = line.empty();
    if (!code) continue;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    std::vector<std::string> command;
    if (words.size() >= 2 && words[0] == "bash" && words[1] == "scripts/run.sh") {
      for (const std::string& w : runScript) {
        if (w == "\"$@\"") {
          command.insert(command.end(), words.begin() + 2, words.end());
        } else {
          std::string unquoted = w;
          std::erase(unquoted, '"');
          command.push_back(unquoted);
        }
      }
      ranScript = true;
    } else if (words == std::vector<std::string>{"bash", "scripts/test.sh"}) {
      continue;  // sets up the machine and runs every test: not from inside one
    } else {
      command = words;
    }
    const std::string what = "README: " + line;
    ASSERT_EQ(command[0], "build/host/kphost") << "a README command this test cannot check\n" << what;
    ASSERT_GE(command.size(), 2u) << what;

    Scratch scratch;
    const std::string job = "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;3;0\r\n";
    std::ofstream(scratch.path() / "job.prn", std::ios::binary) << job;
    kphost::DeviceSimulator device;
    std::string error;
    std::filesystem::path toFile, printOut, snapshotDir, picturesDir;
    bool toDevice = false;
    std::vector<std::string> args;
    for (size_t i = 1; i < command.size(); ++i) {
      const std::string& w = command[i];
      const std::string option = i > 1 ? command[i - 1] : "";
      if (option == "--root") {
        args.push_back(((command[1] == "watermark" ? watermarkRoot : scratch).path() / "root").string());
      } else if (option == "--data") {
        // The sample of this checkout, whichever folder names it.
        const std::filesystem::path given = w;
        ASSERT_EQ(given.filename(), "data") << what;
        args.push_back((SourceDir() / "data").string());
      } else if (option == "--value") {
        // A file of this checkout, named from its root.
        args.push_back((SourceDir() / w).string());
      } else if (option == "--device") {
        ASSERT_EQ(w.rfind("127.0.0.1:", 0), 0u) << what;
        ASSERT_TRUE(device.Start(&error)) << error;
        args.push_back("127.0.0.1:" + std::to_string(device.port()));
        toDevice = true;
      } else if (option == "--bmp") {
        // A fixture of this checkout, named from its root.
        args.push_back((SourceDir() / w).string());
      } else if (option == "--lm") {
        // The sample file of this checkout.
        args.push_back((SourceDir() / w).string());
      } else if (option == "--to") {
        toFile = scratch.path() / std::filesystem::path(w).filename();
        args.push_back(toFile.string());
      } else if (option == "--out") {
        printOut = scratch.path() / std::filesystem::path(w).filename();
        args.push_back(printOut.string());
      } else if (option == "--job-data") {
        args.push_back((scratch.path() / std::filesystem::path(w).filename()).string());
      } else if (option == "--snapshot") {
        snapshotDir = scratch.path() / std::filesystem::path(w).filename();
        args.push_back(snapshotDir.string());
      } else if (option == "--pictures") {
        picturesDir = scratch.path() / std::filesystem::path(w).filename();
        args.push_back(picturesDir.string());
      } else if (command[1] == "bmp" && i == 2) {
        // A fixture of this checkout, named from its root.
        args.push_back((SourceDir() / w).string());
      } else if ((command[1] == "send" || command[1] == "show") && w == "job.prn") {
        args.push_back((scratch.path() / "job.prn").string());
      } else if (command[1] == "favorites" && w.size() > 4 && w.substr(w.size() - 4) == ".qvn") {
        // The export file: written by the export line, read by the check.
        args.push_back((scratch.path() / w).string());
        if (command[2] == "check") std::ofstream(scratch.path() / w, std::ios::binary) << exportedFavorite;
      } else {
        args.push_back(w);
      }
    }
    const Ran run = RunKphost(args, scratch.path());
    const std::string shown = what + "\nstdout:\n" + run.out + "stderr:\n" + run.err;
    if (command[1] == "demo") {
      // The change the README's line asks for, else the one the README says
      // the demo makes.
      std::string change = "Resolution=DPI1200";
      for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "--set") settings.push_back(change = words[i + 1]);
      CheckDemo(change, run, shown);
      if (settings.size() > changed.size()) {
        bool found = false;
        changed.push_back(Block(run.out, "after " + change, found));
      }
      ranDemo = true;
    } else if (command[1] == "print") {
      // The job of the sample page, in the file of --out (or at the device
      // or file of the port), read back with as many pages as asked.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      std::string printed = printOut.empty() ? std::string() : ReadFileBytes(printOut);
      if (toDevice) {
        ASSERT_TRUE(device.WaitForClosedSessions(1, 5s)) << shown;
        printed = device.Received();
      } else if (!toFile.empty()) {
        printed = ReadFileBytes(toFile);
      }
      // Through the stand-in PostScript core: a PostScript job of as many
      // pages as asked (--show lists them).
      bool postScript = false;
      for (size_t i = 0; i + 1 < words.size(); ++i) postScript = postScript || (words[i] == "--core" && words[i + 1] == "ps");
      if (postScript) {
        int asked = 1;
        for (size_t i = 0; i + 1 < words.size(); ++i)
          if (words[i] == "--pages") asked = std::stoi(words[i + 1]);
        kphost::ReadPostScriptJob read;
        std::string psError;
        ASSERT_TRUE(kphost::ReadPostScriptJobText(printed, read, psError)) << psError << "\n" << shown;
        EXPECT_EQ(read.pages.size(), static_cast<size_t>(asked)) << shown;
        if (std::find(words.begin(), words.end(), "--show") != words.end())
          EXPECT_NE(run.out.find("PostScript job \"kphost print\": " + std::to_string(asked) +
                                 (asked == 1 ? " page" : " pages")),
                    std::string::npos)
              << shown;
        ranPrint = true;
        continue;
      }
      // Pages per side put several pages on one.
      int pages = 1, perSide = 1;
      for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "--pages") pages = std::stoi(words[i + 1]);
        for (const auto& [option, count] :
             {std::pair<std::string, int>{"TWO_UP", 2}, {"FOUR_UP", 4}, {"EIGHT_UP", 8}, {"NINE_UP", 9}})
          if (words[i] == "--set" && words[i + 1] == "PagesPerSheet=" + option) perSide = count;
      }
      const int logicalPages = pages;
      pages = (pages + perSide - 1) / perSide;
      // Pages the render plug-in stores and sends again: once per copy it
      // collates, last to first, two to a booklet side (four to a sheet).
      bool numbered = false, reverse = false, driverCollate = false, collate = false, booklet = false;
      bool manualDuplex = false, duplex = false, manualFeed = false;
      int copies = 1;
      for (size_t i = 0; i < words.size(); ++i) {
        numbered = numbered || words[i] == "--numbered";
        if (i + 1 >= words.size()) continue;
        if (words[i] == "--copies") copies = std::stoi(words[i + 1]);
        if (words[i] != "--set") continue;
        reverse = reverse || words[i + 1] == "ReverseOrder=ON";
        driverCollate = driverCollate || words[i + 1] == "DeviceCollate=FALSE";
        collate = collate || words[i + 1] == "Collate=ON";
        booklet = booklet || words[i + 1] == "LayoutKind=BOOKLET";
        manualDuplex = manualDuplex || words[i + 1] == "ManualDuplex=TRUE";
        duplex = duplex || words[i + 1] == "Duplex=VERTICAL" || words[i + 1] == "Duplex=HORIZONTAL";
        manualFeed = manualFeed || words[i + 1] == "InputBin=MANUAL";
      }
      manualDuplex = manualDuplex && duplex;
      // A fax writes its destination page before the pages it stores, in
      // a job of its own per destination.
      int faxDestinations = 0;
      for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "--fax-destinations") faxDestinations = std::stoi(words[i + 1]);
      const int sends = driverCollate && collate ? copies : 1;
      if (booklet) pages = (logicalPages + 3) / 4 * 2;
      pages *= sends;
      if (numbered) {
        // The order --show lists the sheets in.
        std::string sent = "sent:";
        if (booklet && logicalPages == 4) {
          sent += " pages 4+1, pages 3+2";
        } else if (manualDuplex && logicalPages % 2 == 0) {
          // The fronts (the even page numbers: ascending from the manual
          // feed, else last to first), then the backs.
          std::vector<int> order;
          for (int k = 0; k < logicalPages / 2; ++k)
            order.push_back(manualFeed ? 2 * k + 2 : logicalPages - 2 * k);
          for (int k = 0; k < logicalPages / 2; ++k) order.push_back(2 * k + 1);
          for (size_t k = 0; k < order.size(); ++k)
            sent += std::string(k ? ", " : " ") + "page " + std::to_string(order[k]);
        } else {
          for (int copy = 0; copy < sends; ++copy)
            for (int k = 0; k < logicalPages; ++k)
              sent += std::string(copy || k ? ", " : " ") + "page " +
                      std::to_string(reverse ? logicalPages - k : k + 1);
        }
        EXPECT_NE(run.out.find("\n" + sent + "\n"), std::string::npos) << sent << "\n" << shown;
      }
      kphost::pclxl::Job read;
      kphost::pclxl::ReadError readError;
      ASSERT_TRUE(kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(printed.data()), printed.size()),
                                         read, readError))
          << readError.Text() << "\n" << shown;
      EXPECT_EQ(read.Count("BeginPage"), static_cast<size_t>(pages + (faxDestinations ? 1 : 0))) << shown;
      // Both lines of text on every page; the DejaVu Sans line downloaded
      // only with TTOption=Download (then once a page), else through the
      // device font.
      bool download = false;
      for (size_t i = 0; i + 1 < words.size(); ++i)
        download = download || (words[i] == "--set" && words[i + 1] == "TTOption=Download");
      // The job-time drawing adds a text a page for the predefined "Draft"
      // watermark and for each header/footer item printed.
      size_t jobTimeTexts = 0;
      for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] != "--set") continue;
        const std::string& set = words[i + 1];
        if (set == "wmName=Draft") ++jobTimeTexts;
        const std::string on = "ToPrint=On";
        if (set.rfind("HF", 0) == 0 && set.size() > on.size() && set.compare(set.size() - on.size(), on.size(), on) == 0)
          ++jobTimeTexts;
      }
      EXPECT_EQ(read.Count("Text"),
                static_cast<size_t>(((numbered ? 3 : 2) + jobTimeTexts) * logicalPages * sends))
          << shown;
      EXPECT_EQ(read.Count("BeginFontHeader"), download ? static_cast<size_t>(logicalPages) : 0u) << shown;
      if (download) EXPECT_NE(run.out.find(" ReadChar CharCode="), std::string::npos) << "--show lists the characters";
      // Black and white unless OutputColor says colour: the page's tag and
      // the colour space of the sample's photograph.
      bool colour = false;
      for (size_t i = 0; i + 1 < words.size(); ++i)
        colour = colour || (words[i] == "--set" && (words[i + 1] == "OutputColor=COLOR" ||
                                                    words[i + 1] == "OutputColor=AUTO"));
      size_t colourPages = 0, monoPages = 0;
      for (const auto* comment : read.All("Comment")) {
        const auto text = comment->Text("CommentData");
        colourPages += text && *text == "KPPC=03";
        monoPages += text && *text == "KPPC=01";
      }
      // Pages sent again from the store carry the job's fixed colour, which
      // writes no tag.
      // The destination page is black and white.
      const bool replayed =
          reverse || booklet || manualDuplex || (driverCollate && collate && copies > 1) || faxDestinations;
      EXPECT_EQ(colourPages, colour && !replayed ? static_cast<size_t>(pages) : 0u) << shown;
      EXPECT_EQ(monoPages, (colour || replayed ? 0u : static_cast<size_t>(pages)) + (faxDestinations ? 1 : 0))
          << shown;
      for (int k = 0; k < faxDestinations; ++k) {
        // Each destination's job in its own file, with its destination page
        // first.
        const std::filesystem::path file =
            k == 0 ? printOut
                   : printOut.parent_path() / (printOut.stem().string() + "-" + std::to_string(k + 1) +
                                               printOut.extension().string());
        const std::string bytes = ReadFileBytes(file);
        kphost::pclxl::Job faxJob;
        ASSERT_TRUE(kphost::pclxl::ReadJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                           faxJob, readError))
            << file << ": " << readError.Text() << "\n" << shown;
        EXPECT_EQ(faxJob.Count("BeginPage"), static_cast<size_t>(pages + 1)) << file;
        const auto records = faxJob.PageFaxRecords();
        ASSERT_FALSE(records.empty()) << file;
        ASSERT_EQ(records[0].size(), 1u) << file;
        bool named = false;
        for (const auto& e : records[0][0]->elements)
          named = named || e.text == "Destination " + std::to_string(k + 1);
        EXPECT_TRUE(named) << file;
        if (std::find(words.begin(), words.end(), "--show") != words.end())
          EXPECT_NE(run.out.find("destination page of spool job " + std::to_string(k + 1) + " (destination " +
                                 std::to_string(k + 1) + "):\n  text \"FAX\""),
                    std::string::npos)
              << shown;
      }
      const bool listed = std::find(words.begin(), words.end(), "--show") != words.end();
      if (listed)
        EXPECT_NE(run.out.find(colour ? ": 256x128 eRGB 8-bit direct" : ": 256x128 eGray 8-bit direct"),
                  std::string::npos)
            << shown;
      // The owner of the job data is the job header's login name and job
      // owner, its account the one the device charges and the billing
      // account, listed with the owner and account lines in header order;
      // a job-data file keeps the block.
      std::string owner, account;
      for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "--owner") owner = words[i + 1];
        if (words[i] == "--account") account = words[i + 1];
      }
      if (!owner.empty()) {
        const auto line = [](const std::string& code, const std::string& value) {
          return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"";
        };
        const std::vector<std::string> expected = {line("LUNA", owner),   line("JOEP", ""),
                                                   line("DAID", account), line("ACID", account),
                                                   line("ACNA", "kphost print"), line("JOAU", owner)};
        std::string listing = "job owner and account lines of the job header:\n";
        for (const std::string& l : expected) listing += "  " + l + "\n";
        EXPECT_NE(run.out.find(listing), std::string::npos) << shown;
        size_t at = 0;
        for (const std::string& l : expected) {
          at = printed.find(l + "\n", at);
          EXPECT_NE(at, std::string::npos) << l << "\n" << shown;
          if (at == std::string::npos) break;
        }
      }
      for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "--job-data") {
          const std::string block = ReadFileBytes(scratch.path() / words[i + 1]);
          EXPECT_EQ(block.substr(0, 8), std::string("\xFE\xFF\xFF\xFF\x0C\0\0\0", 8)) << shown;
        }
      }
      // The colour settings change the sample's grey brush (128 128 128):
      // a higher brightness lightens it, the wide-gamut profile keeps it
      // grey.
      const auto sets = [&](const std::string& setting) {
        for (size_t i = 0; i + 1 < words.size(); ++i)
          if (words[i] == "--set" && words[i + 1] == setting) return true;
        return false;
      };
      if (listed && sets("ColorAdjustMode=ON") && sets("ColorAdjustTarget=ALL") && sets("ColorBrightness=HIGH")) {
        EXPECT_NE(run.out.find(" SetBrushSource RGBColor=ubyte_array:[148 148 148]\n"), std::string::npos) << shown;
      }
      if (listed && sets("ColorAdjustMode=ON") && sets("ColorCorrection=ICC") && sets("ColorProfile=KPWIDE.ICC")) {
        EXPECT_EQ(run.out.find(" SetBrushSource RGBColor=ubyte_array:[128 128 128]\n"), std::string::npos) << shown;
        EXPECT_NE(run.out.find(" SetBrushSource RGBColor=ubyte_array:[129 129 129]\n"), std::string::npos) << shown;
      }
      ranPrint = true;
    } else if (command[1] == "devicedata") {
      // Every block of the listing, and a line for each item code asked
      // (those of the README's --item, else the default ones).
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      const std::vector<std::string> lines = Lines(run.out);
      for (const char* title : {"header", "properties", "record directory", "papers", "trays", "fonts", "items"}) {
        const auto titled = [&](const std::string& l) { return l.rfind(title, 0) == 0; };
        EXPECT_NE(std::find_if(lines.begin(), lines.end(), titled), lines.end()) << title << "\n" << shown;
      }
      std::string items = kphost::kDefaultDeviceDataItems;
      for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "--item") items = words[i + 1];
      for (size_t start = 0; start <= items.size();) {
        const size_t comma = std::min(items.find(',', start), items.size());
        std::string item = items.substr(start, comma - start);
        if (const size_t colon = item.find(':'); colon != std::string::npos) item.replace(colon, 1, " value ");
        EXPECT_NE(run.out.find("\n  item " + item + ": status "), std::string::npos) << item << "\n" << shown;
        start = comma + 1;
      }
      ranDeviceData = true;
    } else if (command[1] == "plugin") {
      // The walk's end and a line for each DDM id asked (those of the
      // README's --ddm, else the default ones).
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_NE(run.out.find("\nDllCanUnloadNow: S_OK\n"), std::string::npos) << shown;
      std::string ids = kphost::kDefaultDdmIds;
      for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "--ddm") ids = words[i + 1];
      std::vector<uint16_t> parsed;
      std::string error;
      ASSERT_TRUE(kphost::ParseDdmIds(ids, parsed, error)) << error << "\n" << shown;
      for (const uint16_t id : parsed)
        EXPECT_NE(run.out.find("\n  DDM " + std::to_string(id) + ": "), std::string::npos) << id << "\n" << shown;
      ranPlugin = true;
    } else if (command[1] == "sheet") {
      // The core driver the README's line names, its refused third call,
      // the DEVMODE it built and the teardown.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      const bool postScript = std::find(words.begin(), words.end(), "ps") != words.end();
      EXPECT_NE(run.out.find(postScript ? "\ncore driver: PostScript\n" : "\ncore driver: Unidrv\n"),
                std::string::npos)
          << shown;
      for (const char* line : {"\nPublishDriverInterface (asked: nothing): E_FAIL\n", "\ndefault DEVMODE:\n",
                               "\nDllCanUnloadNow: S_OK\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      // The sheet the line opens, and with --apply the settings it left.
      const bool device = std::find(words.begin(), words.end(), "--printer-properties") != words.end();
      const bool apply = std::find(words.begin(), words.end(), "--apply") != words.end();
      const bool application = std::find(words.begin(), words.end(), "--app") != words.end();
      const char* sheet = device        ? "\nsheet \"KP Sample Properties\":\n"
                          : application ? "\nsheet \"KP Sample Document Properties\":\n"
                                        : "\nsheet \"KP Sample Printing Preferences\":\n";
      EXPECT_NE(run.out.find(sheet), std::string::npos) << shown;
      // What the first page's preparation did comes before it; an
      // application's sheet sets its forbidden two-sided printing back.
      const size_t preparation = run.out.find(std::string(sheet) + "page initialisation:\n");
      EXPECT_NE(preparation, std::string::npos) << shown;
      if (application) {
        EXPECT_NE(run.out.find("\nDevMode(OEMDM_MERGE): S_OK\n"), std::string::npos) << shown;
        EXPECT_NE(run.out.find("\n  Duplex: \"DuplexShortEdge\" -> \"None\"\n", preparation), std::string::npos)
            << shown;
      }
      EXPECT_NE(run.out.find(apply ? "\nsheet ended: CPSUI_OK (applied)\n" : "\nsheet ended: CPSUI_CANCEL\n"),
                std::string::npos)
          << shown;
      // The sample's rules: two-sided printing dims the toner-save check
      // box; with paper from the bypass toner save is refused with the
      // numbered message and the scripted answer.
      if (std::find(words.begin(), words.end(), "CMB_T002_Duplex=#2") != words.end()) {
        EXPECT_NE(run.out.find("\n    Button #1008 \"Toner Save\" disabled visible unchecked"), std::string::npos)
            << shown;
      }
      if (std::find(words.begin(), words.end(), "CHK_T002_TonerSave=on") != words.end()) {
        EXPECT_NE(run.out.find("\nmessage box \"Setting Not Available\": \"Toner Save: On cannot be used with "
                               "these settings:\nPaper Source: Multi-Purpose Tray\" -> ok\n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(run.out.find("      Bypass: Multi-Purpose Tray  [public field dmDefaultSource 4;"), std::string::npos)
            << shown;
      }
      // The More button's dialog: the user name cut to its 16 characters
      // as typed, the copy count taken when its field is left.
      if (std::find(words.begin(), words.end(), "BTN_T002_MoreSettings") != words.end()) {
        EXPECT_NE(run.out.find("\n> --ok\n" + PageLine(1, "Basic") + " changed\n"), std::string::npos) << shown;
        EXPECT_NE(run.out.find("\n    Edit #1201 \"AnnSmithOfAccoun\" enabled visible tip: \"User Name:\"\n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(run.out.find("\n    Edit #1204 \"12\" enabled visible tip: \"Copies:\"\n"), std::string::npos)
            << shown;
      }
      // The margin-shift dialog: the shift typed in millimetres, then
      // shown in inches with the unit texts.
      if (std::find(words.begin(), words.end(), "BTN_T002_MarginShift") != words.end()) {
        for (const char* line :
             {"\n> --set SPN_D028_MarginShiftSide1=5\n", "\n    Edit #1405 \"5\" enabled visible tip: \"Side 1:\"\n",
              "\n    Static #1407 \"mm\" enabled visible\n",
              "\n    Edit #1405 \"0.2\" enabled visible tip: \"Side 1:\"\n",
              "\n    Static #1411 \"inch\" enabled visible\n"})
          EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      }
      // The graphics tab: the zoom's scale labels go with the slider, and
      // the print position's summary shows the shifts in millimetres for a
      // metric region.
      if (std::find(words.begin(), words.end(), "CHK_T005_ApplicationZoom=off") != words.end()) {
        for (const char* line : {"\n    msctls_trackbar32 #1600 \"\" enabled visible focused tip: \"Zoom:\" position 150 "
                                 "range 25..400\n",
                                 "\n    Static #10537 \"400%\" disabled visible\n"})
          EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      }
      if (std::find(words.begin(), words.end(), "--metric") != words.end()) {
        EXPECT_NE(run.out.find("\n    Edit #1610 \"Print Position: All pages\\r\\nShift: X:2.5mm, Y:1.0mm\" enabled "
                               "visible tip: \"Summary:\" read-only\n"),
                  std::string::npos)
            << shown;
      }
      // The orientation's picture follows the radio buttons, and the
      // pages' pictures are written where --snapshot says.
      if (std::find(words.begin(), words.end(), "RBN_T004_Landscape=on") != words.end()) {
        EXPECT_NE(run.out.find("\n    Static #1130 \"\" enabled visible picture 24301 drawn 32x24\n"), std::string::npos)
            << shown;
      }
      if (!snapshotDir.empty()) {
        for (const char* page : {"page-1.bmp", "page-2.bmp"}) {
          EXPECT_TRUE(std::filesystem::is_regular_file(snapshotDir / page)) << page << "\n" << shown;
          EXPECT_NE(run.out.find((snapshotDir / page).string()), std::string::npos) << page << "\n" << shown;
        }
      }
      // The orientation picture's window as it was drawn last: the
      // landscape page (32 x 24; the window kept the 32 rows the portrait
      // one made it), its folded corner showing the page behind.
      if (!picturesDir.empty() && std::find(words.begin(), words.end(), "RBN_T004_Landscape=on") != words.end()) {
        const std::filesystem::path file = picturesDir / "BMP_T004_Orientation.bmp";
        EXPECT_NE(run.out.find("\npicture of BMP_T004_Orientation: " + file.string() + " (32x32)\n"), std::string::npos)
            << shown;
        const Picture picture = ReadPicture(ReadFileBytes(file));
        ASSERT_EQ(picture.width, 32) << shown;
        ASSERT_EQ(picture.height, 32) << shown;
        struct Pixel {
          int x, y;
          uint32_t rgb;
        };
        for (const Pixel& p : {Pixel{0, 0, 0x000000}, Pixel{26, 0, 0x000000}, Pixel{31, 0, 0xFFFFFF},
                               Pixel{1, 1, 0xFFFFFF}, Pixel{5, 8, 0x005AC8}, Pixel{31, 6, 0x000000},
                               Pixel{31, 23, 0x000000}, Pixel{0, 23, 0x000000}}) {
          EXPECT_EQ(picture.at(p.x, p.y), p.rgb) << p.x << "," << p.y << "\n" << shown;
        }
      }
      // The watermark tab: its preview described below the page's tree,
      // its picture written; the editor its New button opens, whose
      // preview takes no drag without a current watermark.
      const auto page = std::find(words.begin(), words.end(), "--page");
      if (page != words.end() && page + 1 != words.end() && page[1] == std::to_string(kWatermarkPage)) {
        EXPECT_NE(run.out.find("\n" + PageLine(kWatermarkPage, "Watermark") + "\n"), std::string::npos) << shown;
        EXPECT_NE(run.out.find("\n  preview BMP_T014_wmPreviewBitmap (tab), item 2400:\n    paper: "), std::string::npos)
            << shown;
        if (!picturesDir.empty()) {
          const std::filesystem::path file = picturesDir / "BMP_T014_wmPreviewBitmap.bmp";
          EXPECT_NE(run.out.find("\npicture of BMP_T014_wmPreviewBitmap: " + file.string() + " ("), std::string::npos)
              << shown;
          EXPECT_GT(ReadPicture(ReadFileBytes(file)).width, 0) << shown;
        }
      }
      if (std::find(words.begin(), words.end(), "BTN_T014_NewWatermark") != words.end()) {
        for (const char* line : {"\nwatermark editor: a new watermark, name \"New Watermark\" ",
                                 "\ndialog \"Edit Watermark\"\n", "\n  preview BMP_D026_wmPreviewBitmap (editor), item 2420:\n"})
          EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        // The new watermark is dragged on the editor's preview.
        if (std::find(words.begin(), words.end(), "--down") != words.end())
          EXPECT_NE(run.out.find("\nmouse on BMP_D026_wmPreviewBitmap: dragging, "), std::string::npos) << shown;
        // A bitmap watermark with its file and colour chosen is stored and
        // listed after the sheet.
        const bool listed = std::find(words.begin(), words.end(), "--watermarks") != words.end();
        if (listed && std::find(words.begin(), words.end(), "BTN_D026_wmOpenSelectBitmap") != words.end()) {
          for (const char* line : {"\nfile dialog: IFileOpenDialog::Show, flags 0x229804, ",
                                   "\ncolour dialog: 72 bytes, flags 0x1, ",
                                   "\nwatermark editor: stored \"New Watermark\" (Bitmap) as a user watermark",
                                   "\nwatermarks after the sheet:\n", "\nuser 1: \"New Watermark\" (Order 0)\n",
                                   "\n    wmType REG_SZ \"Bitmap\"\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        }
        // A watermark stored and then deleted leaves the user's store empty.
        if (listed && std::find(words.begin(), words.end(), "BTN_T014_DeleteWatermark") != words.end()) {
          for (const char* line : {"\nmessage box \"Delete Setting\": \"Delete the saved setting 'Mine'?\" -> ok\n",
                                   "\nwatermarks after the sheet:\n", "\nuser watermarks: none\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        }
      }
      // The paper button's menu: the paper sources with the current one
      // checked, a separator and the More Settings action; the choice by
      // its text sets the paper source.
      // The special-pages tab on the host's list (a front cover and an
      // insert after page 1): the insert clicked and deleted after a Yes,
      // back with Undo, and kept when Delete All is answered No.
      if (std::find(words.begin(), words.end(), "BTN_T010_SpecialPagesDelete") != words.end()) {
        const std::string cover = "\"Front Cover | Cover | Printed; A4, White, Plain\"";
        const std::string insert = "\"1 | Insert | Sheets: 1; 200.0 x 280.0 mm, Blue, Tab Stock 2(1)\"";
        const std::string list = "\n    SysListView32 #2451 \"\" enabled visible ";
        for (const std::string& part : std::vector<std::string>{
                 "\nspecial pages saved with the printing preferences: SpecialPagesSummary of 8283 bytes (the host's)\n",
              "\n> --click BTN_T010_SpecialPagesDelete\nmessage box \"Delete Special Pages\": \"Delete the selected "
              "special pages?\" -> yes\n" + PageLine(kSpecialPagesPage, "Special Pages") + " changed\n",
              list + "items: *" + cover + "\n", "\n> --click BTN_T010_SpecialPagesUndo\n",
              list + "items: " + cover + ", *" + insert + "\n",
              "\nmessage box \"Delete All Special Pages\": \"Delete all special pages?\" -> no\n"}) {
          EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << shown;
        }
        const size_t deleteAll = run.out.find("\n> --click BTN_T010_SpecialPagesDeleteAll\n");
        ASSERT_NE(deleteAll, std::string::npos) << shown;
        EXPECT_NE(run.out.find(list + "items: " + cover + ", *" + insert + "\n", deleteAll), std::string::npos)
            << shown;
      }
      // The Add buttons open their dialogs: the covers, the inserts on
      // pages 3 to 5 and, after a refused range, the exception on page 8
      // join the list in page order.
      const bool paperMenu = std::find(words.begin(), words.end(), "BTN_D035_CoverSelectPaper") != words.end();
      if (std::find(words.begin(), words.end(), "BTN_T010_AddCovers") != words.end() && !paperMenu) {
        for (const char* part :
             {"\nspecial pages: DLG_D035_AddCovers open: \"Add Covers\", IsOpenAddCoversDialog=True ",
              "\nmessage box \"Page Range\": \"Exception Pages: a page range cannot end before the page it starts "
              "at.\" -> ok\n",
              "\nspecial pages: DLG_D037_AddExceptions OK: placed, ",
              "\nspecial pages: list: 7 elements\n",
              "\nspecial pages:   3: pages \"3\", kind \"Insert\", ",
              "\nspecial pages:   6: pages \"8\", kind \"Exception\", ",
              "\nspecial pages:   7: pages \"Back Cover\", kind \"Cover\", settings \"Blank; "}) {
          EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << shown;
        }
      }
      // The covers' paper menu: A3 for both covers, then the custom-size
      // dialog swaps 300 x 200 mm and says so.
      if (paperMenu) {
        for (const char* part :
             {"\n  4 \"Paper Size\" >\n    5 \"A4\"\n    6 \"Letter\" checked\n    7 \"A3\"\n",
              "\n  chosen: 7\n", "Edit #3152 \"Back Cover Paper Size: A3\\r\\n",
              "\ndialog \"Special Page Paper Size\"\n",
              "\nmessage box \"Custom Paper Size\": \"The width was larger than the length: the two values have been "
              "swapped.\" -> ok\n",
              "\nspecial pages: DLG_D035_AddCovers OK: placed, "}) {
          EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << shown;
        }
      }
      if (std::find(words.begin(), words.end(), "BTN_T002_PaperMenu") != words.end()) {
        EXPECT_NE(run.out.find("\n  2 \"Automatic Tray Selection\" checked\n  3 \"Tray 1\"\n  4 \"Tray 2\"\n"
                               "  5 \"Multi-Purpose Tray\"\n  6 ---\n  7 \"&More Settings...\"\n  chosen: 4\n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(run.out.find("      Tray2: Tray 2  [public field dmDefaultSource 258;"), std::string::npos) << shown;
      }
      if (apply) {
        EXPECT_NE(run.out.find(device ? "\ndefault DEVMODE after the sheet:\n" : "\nDEVMODE after the sheet:\n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(run.out.find("\njob trailer:\n"), std::string::npos) << shown;
      }
    } else if (command[1] == "caps") {
      // Both rounds under the core driver the README's line names, the
      // second from the cache, and the teardown.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      const bool postScript = std::find(words.begin(), words.end(), "ps") != words.end();
      EXPECT_NE(run.out.find(postScript ? "\ncore driver: PostScript\n" : "\ncore driver: Unidrv\n"),
                std::string::npos)
          << shown;
      const char* collate = postScript ? "\n  DC_COLLATE (22): S_OK, 0 [no cache entry]\n"
                                       : "\n  DC_COLLATE (22): S_OK, 1 [no cache entry]\n";
      const char* papers = postScript ? "\n  DC_PAPERS (2): count 0x0004DC01, 5; list 0x0004DC01, 5: 9, 1, 8, 32767, "
                                        "256 [from the cache]\n"
                                      : "\n  DC_PAPERS (2): count 0x0004DC01, 4; list 0x0004DC01, 4: 9, 1, 8, 256 "
                                        "[from the cache]\n";
      for (const char* line : {"\nround 1: ", "\nround 2: ", collate, papers, "\nDllCanUnloadNow: S_OK\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
    } else if (command[1] == "ticket") {
      // The provider's binding, the device namespace, the N-up feature
      // taken out of both documents and the teardown.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      for (const char* line : {"\nBindPrinter(version 1): S_OK, options 0, 1 namespace: http://",
                               "\ndevice namespace: http://",
                               "\nConvertDevModeToPrintTicket: S_OK, removed psk:JobNUpAllDocumentsContiguously\n",
                               "\nCompletePrintCapabilities: S_OK, removed psk:JobNUpAllDocumentsContiguously\n",
                               "\nDllCanUnloadNow: S_OK\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      ranTicket = true;
    } else if (command[1] == "adc") {
      // The local connection, the values read, the result and the DEVMODE.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      for (const char* line : {"\nconnection: local, the language monitor's printer data\n",
                               "\n  read HardDisk: 0, True\n", "\nresult: 0 (read)\n",
                               "\nDEVMODE after the auto-configuration:\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      ranAdc = true;
    } else if (command[1] == "ddm") {
      // Every record answered 1, each integer set read back by --get, and
      // after --close the stored DEVMODE of the scope asked for.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      bool get = false, close = false, printer = false;
      std::vector<std::string> sets;
      for (size_t i = 0; i < command.size(); ++i) {
        get = get || command[i] == "--get";
        close = close || command[i] == "--close";
        if (i + 1 < command.size() && command[i] == "--scope") printer = command[i + 1] == "printer";
        if (i + 1 < command.size() && command[i] == "--set") sets.push_back(command[i + 1]);
      }
      const std::string flags = printer ? "flags 1" : "flags 0";
      EXPECT_NE(run.out.find("\ncreate (0/1000, " + flags + "): 1 (done)\nopen (0/1001): 1 (done)\n"),
                std::string::npos)
          << shown;
      for (const std::string& set : sets) {
        const std::string line = "\n  " + set.substr(0, set.find('=')) + " integer " + set.substr(set.find('=') + 1) + "\n";
        EXPECT_EQ(run.out.find(line) != std::string::npos, get) << line << "\n" << shown;
      }
      EXPECT_EQ(run.out.find(" settings:\n") != std::string::npos, get) << shown;
      const std::string stored = printer ? "\nthe printer's stored DEVMODE (the printer-wide default, level 8):\n"
                                         : "\nthe printer's stored DEVMODE (the user's default, level 9):\n";
      EXPECT_EQ(run.out.find("\nclose (0/1002, " + flags + "): 1 (done)" + stored) != std::string::npos, close)
          << shown;
      ranDdm = true;
    } else if (command[1] == "xdraw") {
      // The figure drawn through the README's driver, every drawing
      // answered (none without a driver), and the file it writes: a page
      // Ghostscript renders, a job the PCL XL reader reads, a 320 x 200
      // 24-bit picture.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      std::string pdl, bmp;
      for (size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] == "--pdl") pdl = command[i + 1];
        if (command[i] == "--bmp") bmp = command[i + 1];
      }
      const std::string answer = pdl == "QWL" ? "false" : "true";
      for (const std::string& line : {"filled red: " + answer + "\n", "stroked blue 4 wide: " + answer + "\n",
                                      "filled green: " + answer + "\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      if (pdl == "QWL") {
        EXPECT_NE(run.out.find("no driver was made (PDLKind QWL)"), std::string::npos) << shown;
      }
      if (!bmp.empty() && pdl == "PS") {
        EXPECT_NE(run.out.find(": true\n", run.out.find("\nbitmap ")), std::string::npos) << shown;
      }
      if (!toFile.empty()) {
        const std::string written = ReadFileBytes(toFile);
        if (pdl == "PS") {
          const auto rendered =
              kphost::pclxl::testing::RunGhostscript("ppmraw", {"-r72"}, written, scratch.path() / "rendered.ppm");
          EXPECT_TRUE(rendered.Succeeded()) << rendered.Describe() << "\n" << shown;
          EXPECT_EQ(rendered.output.find("Error"), std::string::npos) << rendered.output << "\n" << shown;
        } else if (pdl == "PCL") {
          kphost::pclxl::Job job;
          kphost::pclxl::ReadError error;
          const std::vector<uint8_t> bytes(written.begin(), written.end());
          EXPECT_TRUE(kphost::pclxl::ReadJob(bytes, job, error)) << error.Text() << "\n" << shown;
          EXPECT_EQ(job.Count("PaintPath"), 3u) << shown;
        } else {
          EXPECT_EQ(written.substr(0, 2), "BM") << shown;
          EXPECT_EQ(written.size(), 54u + 960u * 200u) << shown;
        }
      }
      ranXdraw = true;
    } else if (command[1] == "watermark") {
      // In the README's order: the list with the sample's predefined
      // watermarks, a selected one's record, a user watermark saved and then
      // deleted again (the same root for all of them).
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      ASSERT_GE(command.size(), 3u) << what;
      const std::string step = command[2];
      const std::string expected = step == "list"     ? "predefined 1: \"Draft\"\n"
                                   : step == "select" ? "wmName: \"" + command[3] + "\"\n"
                                   : step == "save"   ? "user 1: \"" + command[3] + "\""
                                   : step == "delete" ? "user watermarks: none\n"
                                   : step == "render" ? "Watermark: true\n"
                                   // Both previews on the job's paper.
                                   : step == "preview" ? "(editor):\n  paper: A4, orientation Portrait\n"
                                                       : "";
      ASSERT_FALSE(expected.empty()) << "a watermark step this test does not know\n" << what;
      EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << shown;
      if (step == "render") {
        // The extent and bounds it computed, and its file: a page
        // Ghostscript renders, a job the PCL XL reader reads with a painted
        // path, a 24-bit picture of the A4 surface.
        EXPECT_NE(run.out.find("\nextent: "), std::string::npos) << shown;
        EXPECT_NE(run.out.find("\nbounds: "), std::string::npos) << shown;
        std::string pdl;
        for (size_t i = 0; i + 1 < command.size(); ++i)
          if (command[i] == "--pdl") pdl = command[i + 1];
        const std::string written = ReadFileBytes(toFile);
        if (pdl == "PS") {
          const auto rendered =
              kphost::pclxl::testing::RunGhostscript("ppmraw", {"-r72"}, written, scratch.path() / "rendered.ppm");
          EXPECT_TRUE(rendered.Succeeded()) << rendered.Describe() << "\n" << shown;
          EXPECT_EQ(rendered.output.find("Error"), std::string::npos) << rendered.output << "\n" << shown;
        } else if (pdl == "PCL") {
          kphost::pclxl::Job job;
          kphost::pclxl::ReadError error;
          const std::vector<uint8_t> bytes(written.begin(), written.end());
          EXPECT_TRUE(kphost::pclxl::ReadJob(bytes, job, error)) << error.Text() << "\n" << shown;
          EXPECT_GT(job.Count("PaintPath"), 0u) << shown;
        } else {
          EXPECT_EQ(written.substr(0, 2), "BM") << shown;
        }
      }
      ranWatermark = true;
    } else if (command[1] == "features") {
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      featureLists.push_back(run.out);
    } else if (command[1] == "send") {
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      if (toDevice) {
        ASSERT_TRUE(device.WaitForClosedSessions(1, 5s)) << shown;
        EXPECT_EQ(device.Received(), job) << shown;
      } else {
        EXPECT_EQ(ReadFileBytes(toFile), job) << shown;
      }
      ranSend = true;
    } else if (command[1] == "specialpages") {
      // The records and special pages of the value listed, or the ranges
      // of the page list, one per line.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      ASSERT_GE(command.size(), 3u) << what;
      if (command[2] == "pages") {
        ASSERT_EQ(command.size(), 4u) << what;
        EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"3", "5-7", "9-"})) << shown;
      } else if (std::find(command.begin(), command.end(), "--value") != command.end()) {
        for (const char* line : {"record 1 at 4: front cover (type 1), length 14\n", "\nend at 51\n",
                                 "\nelement 3: pages \"5-7\", kind \"Exception\""})
          EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
      } else if (command[2] == "show") {
        EXPECT_EQ(run.out, "SpecialPagesSummary (current): 8283 bytes\nend at 4\n") << shown;
      } else {
        // The list's steps: each reported with its result, and the
        // list, the codes and the records after the last.
        size_t steps = 0;
        for (const std::string& w : command) steps += kphost::IsSpecialPagesStep(w);
        ASSERT_GT(steps, 0u) << what;
        EXPECT_NE(run.out.find("\nstep " + std::to_string(steps) + ": "), std::string::npos) << shown;
        EXPECT_EQ(run.out.find("\nstep " + std::to_string(steps + 1) + ": "), std::string::npos) << shown;
        EXPECT_EQ(run.out.find("not offered"), std::string::npos) << shown;
        EXPECT_EQ(run.out.find("refused"), std::string::npos) << shown;
        // Leaving the tab with the README's blank Letter cover: its
        // two-hole flags read "True" and the sample's rule dims the Blank
        // printing option, which the cover then uses.
        // With the README's A3 insert and printed back cover: the staple
        // flags of the insert and the flags of the printed back cover, and
        // A3 dimmed by the sample's rule, which the insert then uses.
        const bool stapled = std::find(command.begin(), command.end(), "SPPaperSize=A3") != command.end();
        if (std::find(command.begin(), command.end(), "leave-tab") != command.end() && !stapled) {
          for (const char* line : {"\nconflict flags: SP_CNST_6626_2HOLES, SP_CNST_7031, SP_CNST_7108_2HOLES\n",
                                   "\ndimmed or hidden: CoverPrintingOptions.Blank dimmed\n",
                                   ", uses a disabled option\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        } else if (std::find(command.begin(), command.end(), "leave-tab") != command.end()) {
          for (const char* line :
               {"\nconflict flags: SP_CNST_6621, SP_CNST_6627, SP_CNST_6628, SP_CNST_6634, SP_CNST_6618_OPTION, "
                "SP_CNST_7031, SP_CNST_SC16251\n",
                "\ndimmed or hidden: SPPaperSize.A3 dimmed\n", "kind \"Insert\", settings \"Sheets: 1; A3, White, Plain\", "
                "not selected, uses a disabled option\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        }
        const std::string last = run.out.substr(run.out.rfind("\nstep "));
        for (const char* line : {"\nresult: ", "\nlist: ", "\nlast operation: ", "\nundo: ", "\nvalue: 8283 bytes\n",
                                 "\n  end at "})
          EXPECT_NE(last.find(line), std::string::npos) << line << "\n" << shown;
      }
      ranSpecialPages = true;
    } else if (command[1] == "favorites") {
      // The store with the built-ins (and the saved favorite, its secret
      // hidden), one entry, the export file written, and that file checked
      // and read on a fresh system.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      ASSERT_GE(command.size(), 3u) << what;
      const std::string& part = command[2];
      std::string saved;
      for (size_t i = 0; i + 1 < command.size(); ++i)
        if (command[i] == "--save") saved = command[i + 1];
      if (part == "list") {
        for (const std::string& line : {std::string("\nDriverVersion: 6.4.5.1\n0 Standard (built-in)\n"),
                                        "\n3 " + saved + " (user)"})
          EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        for (size_t i = 0; i + 1 < command.size(); ++i) {
          if (command[i] != "--set") continue;
          const std::string feature = command[i + 1].substr(0, command[i + 1].find('='));
          const std::string value = command[i + 1].substr(feature.size() + 1);
          const std::string line = "  " + feature + ": " + (feature == "SecurePrintPassword" ? "***" : value) + "\n";
          EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << shown;
        }
      } else if (part == "show") {
        EXPECT_EQ(run.out.rfind(command[3] + " (built-in), Order ", 0), 0u) << shown;
        EXPECT_NE(run.out.find(" (default)\n"), std::string::npos) << shown;
      } else if (part == "export") {
        EXPECT_EQ(run.out.rfind("exported " + command[3] + " to ", 0), 0u) << shown;
        exportedFavorite = ReadFileBytes(scratch.path() / command[4]);
        EXPECT_EQ(exportedFavorite.substr(0, 2), "\xFF\xFE") << shown;
      } else {
        ASSERT_EQ(part, "check") << what;
        ASSERT_FALSE(exportedFavorite.empty()) << "the README checks a favorites file before it exports one";
        EXPECT_EQ(run.out.rfind("header: accepted\nname: ", 0), 0u) << shown;
      }
      ranFavorites = true;
    } else if (command[1] == "bmp") {
      // The README's fixture: an 8-bit RLE file of 7 x 5 pixels, whose rows
      // (as Pillow decodes them, laid out as 24-bit bottom-up rows) have the
      // CRC-32 below; --to writes them as a file that reads back alike.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_NE(run.out.find("width 7, height 5 (bottom-up), planes 1, bits 8, compression BI_RLE8 (1)"),
                std::string::npos)
          << shown;
      EXPECT_NE(run.out.find("colour table: 256 entries\n"), std::string::npos) << shown;
      EXPECT_NE(run.out.find("24-bit rows: 5 of 24 bytes, 120 bytes, crc32 0x789f9fee\n"), std::string::npos) << shown;
      if (!toFile.empty()) {
        const std::string written = ReadFileBytes(toFile);
        ASSERT_EQ(written.size(), 54u + 120u) << shown;
        EXPECT_EQ(kphost::Crc32(written.substr(54)), 0x789f9feeu) << shown;
      }
      ranBmp = true;
    } else if (command[1] == "show") {
      // The job's PJL line and its stream header, listed.
      ASSERT_EQ(run.code, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"pjl: \\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL",
                                                           "stream header: binding ')' (low byte first), class 3, "
                                                           "revision 0, comment \"\", CR LF"}))
          << shown;
      ranShow = true;
    } else {
      ADD_FAILURE() << "a README command this test cannot check\n" << what;
    }
  }
  EXPECT_TRUE(ranShow) << "the README shows no show command";
  EXPECT_TRUE(ranBmp) << "the README shows no bmp command";
  EXPECT_TRUE(ranScript) << "the README shows no scripts/run.sh";
  EXPECT_TRUE(ranDemo);
  EXPECT_TRUE(ranSend);
  EXPECT_TRUE(ranDeviceData) << "the README shows no devicedata command";
  EXPECT_TRUE(ranPlugin) << "the README shows no plugin command";
  EXPECT_TRUE(ranSpecialPages) << "the README shows no specialpages command";
  EXPECT_TRUE(ranPrint) << "the README shows no print command";
  EXPECT_TRUE(ranTicket) << "the README shows no ticket command";
  EXPECT_TRUE(ranAdc) << "the README shows no adc command";
  EXPECT_TRUE(ranDdm) << "the README shows no ddm command";
  EXPECT_TRUE(ranWatermark) << "the README shows no watermark command";
  EXPECT_TRUE(ranFavorites) << "the README shows no favorites command";
  EXPECT_TRUE(ranXdraw) << "the README shows no xdraw command";

  // Each feature and option the examples set is in the list the README's
  // features command gives: a line that starts with the feature, then one
  // of its options. The demo shows the change by the same names, spelt as
  // that list spells them: the feature's line, then the option's.
  ASSERT_FALSE(featureLists.empty()) << "the README lists no features command";
  for (const std::string& list : featureLists) {
    for (size_t s = 0; s < settings.size(); ++s) {
      const std::string& setting = settings[s];
      const std::string feature = setting.substr(0, setting.find('='));
      const std::string option = setting.substr(setting.find('=') + 1);
      std::istringstream lines(list);
      bool inFeature = false, found = false;
      std::string featureLine, optionLine;
      for (std::string l; std::getline(lines, l) && !found;) {
        const std::vector<std::string> w = Words(l);
        if (w.empty()) continue;
        std::string first = w[0];
        if (first.back() == ':') first.pop_back();
        if (l[0] != ' ') {
          inFeature = first == feature;
          // The list's own note of the default is not part of the name.
          featureLine = l.substr(0, l.find(" [default "));
        } else {
          found = inFeature && first == option;
          optionLine = l.substr(2);
        }
      }
      EXPECT_TRUE(found) << setting << " is not in the features list:\n" << list;
      if (found && s < changed.size())
        EXPECT_NE(changed[s].find("    " + featureLine + "\n      " + optionLine + "  ["), std::string::npos)
            << setting << " is not shown as the features list names it:\n"
            << changed[s] << "--- list ---\n"
            << list;
    }
  }
}

}  // namespace
