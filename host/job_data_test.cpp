// kphost print --owner/--account: the job data of the user-interface
// plug-in reaches the render plug-in by escape and through the
// job-information file, and the job header carries what it says.
#include "host/job_data.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "host/print.h"

namespace kphost {
namespace {

class PrintJobDataTest : public ::testing::Test {
 protected:
  PrintJobDataTest() {
    static int serial = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-print-job-data-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~PrintJobDataTest() override { std::filesystem::remove_all(folder_); }

  PrintOptions Options(const std::string& owner, const std::string& account) {
    PrintOptions options;
    options.root = folder_ / "root";
    options.data = compat::testing::SourceDir() / "data";
    options.plugin = KP_RENDERHOOK_PATH;
    options.uiPlugin = KP_SHEETUI_PATH;
    options.out = folder_ / "job.prn";
    options.show = true;
    options.owner = owner;
    options.account = account;
    return options;
  }
  // The listed owner and account lines of the run's output.
  static std::vector<std::string> Listed(const std::string& out) {
    std::vector<std::string> lines;
    const size_t at = out.find("job owner and account lines of the job header:\n");
    if (at == std::string::npos) return lines;
    std::istringstream in(out.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) lines.push_back(line.substr(2));
    return lines;
  }
  // The .fif files left anywhere under the system root.
  size_t LeftJobInfoFiles() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_ / "root"))
      n += entry.path().extension() == ".fif";
    return n;
  }

  std::filesystem::path folder_;
};

// The owner and account lines the sample's accounting writes for a job
// of `owner` charged to `account`, in header order: the login user, the
// owner's (empty) password, the account the device charges, the billing
// account, the document charged and the owner.
std::vector<std::string> AccountLines(const std::string& owner, const std::string& account) {
  const auto line = [](const std::string& code, const std::string& value) {
    return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"";
  };
  return {line("LUNA", owner),   line("JOEP", ""),           line("DAID", account),
          line("ACID", account), line("ACNA", "kphost print"), line("JOAU", owner)};
}

// The lines of the written job's header that start with `head`.
std::vector<std::string> HeaderLinesOf(const std::filesystem::path& job, const std::string& head) {
  std::ifstream file(job, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line) && line.find("ENTER LANGUAGE") == std::string::npos) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(head, 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST_F(PrintJobDataTest, TheOwnerReachesTheJobHeaderByEscape) {
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(Options("ann", "4711"), out, err), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("job data of ann (account 4711): "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("sent by escape (KQDj) once the document started"), std::string::npos);
  EXPECT_EQ(Listed(out.str()), AccountLines("ann", "4711")) << out.str();
  // The listing is what the job carries.
  EXPECT_EQ(HeaderLinesOf(folder_ / "job.prn", "@PJL SET JOBATTR=\"@"),
            (std::vector<std::string>{"@PJL SET JOBATTR=\"@LUNA=ann\"", "@PJL SET JOBATTR=\"@TRCH=ON\"",
                                      "@PJL SET JOBATTR=\"@MSIP=NORMAL\"", "@PJL SET JOBATTR=\"@APSP=NORMAL\"", "@PJL SET JOBATTR=\"@JOEP=\"", "@PJL SET JOBATTR=\"@DAID=4711\"",
                                      "@PJL SET JOBATTR=\"@ACID=4711\"",
                                      "@PJL SET JOBATTR=\"@ACNA=kphost print\"",
                                      "@PJL SET JOBATTR=\"@NLPP=1\"", "@PJL SET JOBATTR=\"@JOAU=ann\"",
                                      // the sample's pages are neither folded nor laid out as a booklet
                                      "@PJL SET JOBATTR=\"@FOLD=OFF\"", "@PJL SET JOBATTR=\"@BKLT=OFF\"",
                                      // the sample's booklets are not trimmed
                                      "@PJL SET JOBATTR=\"@TRMR=0\"",
                                      // nor its jobs offset
                                      "@PJL SET JOBATTR=\"@OCSN=0\""}));

  // Without job data the job's user is the host's, the owner the login
  // user, and no account is charged.
  PrintOptions plain = Options("", "");
  plain.root = folder_ / "root-plain";
  plain.out = folder_ / "plain.prn";
  std::ostringstream plainOut, plainErr;
  ASSERT_EQ(RunPrint(plain, plainOut, plainErr), 0) << plainErr.str();
  EXPECT_EQ(plainOut.str().find("@LUNA=ann"), std::string::npos);
  EXPECT_EQ(plainOut.str().find("job owner and account lines"), std::string::npos);
  const std::string lunaHead = "@PJL SET JOBATTR=\"@LUNA=";
  const std::vector<std::string> luna = HeaderLinesOf(plain.out, lunaHead);
  ASSERT_EQ(luna.size(), 1u) << plainOut.str();
  const std::string user = luna[0].substr(lunaHead.size(), luna[0].size() - lunaHead.size() - 1);
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(HeaderLinesOf(plain.out, "@PJL SET JOBATTR=\"@JOAU="),
            std::vector<std::string>{"@PJL SET JOBATTR=\"@JOAU=" + user + "\""});
  EXPECT_EQ(HeaderLinesOf(plain.out, "@PJL SET JOBATTR=\"@DAID="),
            std::vector<std::string>{"@PJL SET JOBATTR=\"@DAID=\""});
  EXPECT_TRUE(HeaderLinesOf(plain.out, "@PJL SET JOBATTR=\"@ACID=").empty());
}

TEST_F(PrintJobDataTest, QuotesInTheOwnerAndAccountComeOutCleaned) {
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(Options("a\"b", "1\"@PJL 2"), out, err), 0) << out.str() << err.str();
  EXPECT_EQ(Listed(out.str()), AccountLines("ab", "1@PJL 2")) << out.str();
}

TEST(OwnerAccountLinesTest, PasswordsAreListedHidden) {
  pclxl::Job job;
  job.pjlLines = {"@PJL SET JOBATTR=\"@JOEP=s3cr3t\"\r", "@PJL SET JOBATTR=\"@ACEP=\"",
                  "@PJL SET JOBATTR=\"@JOAP=x\"", "@PJL SET JOBATTR=\"@TRCH=ON\"",
                  "@PJL SET JOBATTR=\"@DAID=7\"\r", "@PJL SET RENDERMODE=GRAYSCALE"};
  EXPECT_EQ(OwnerAccountLines(job),
            (std::vector<std::string>{"@PJL SET JOBATTR=\"@JOEP=***\"", "@PJL SET JOBATTR=\"@ACEP=\"",
                                      "@PJL SET JOBATTR=\"@JOAP=***\"", "@PJL SET JOBATTR=\"@DAID=7\""}));
}

TEST_F(PrintJobDataTest, TheJobInformationFileIsReadAndDeleted) {
  PrintOptions options = Options("bob", "99");
  options.jobData = folder_ / "job-data.bin";
  std::ostringstream out, err;
  ASSERT_EQ(RunPrint(options, out, err), 0) << out.str() << err.str();
  EXPECT_NE(out.str().find("read by the plug-in from the job-information file "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(".fif, deleted after it"), std::string::npos);
  EXPECT_EQ(LeftJobInfoFiles(), 0u);
  EXPECT_EQ(Listed(out.str()), AccountLines("bob", "99")) << out.str();

  // The kept block: its header, then its items up to the end item; the
  // attribute record carries the owner, the account id and their flags.
  std::ifstream file(options.jobData, std::ios::binary);
  const std::vector<unsigned char> block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(block.size(), 28u);
  const auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, block.data() + at, 4);
    return v;
  };
  EXPECT_EQ(u32(0), 0xFFFFFFFEu);
  EXPECT_EQ(u32(4), 12u);
  EXPECT_EQ(u32(8), 0x10000u);
  EXPECT_EQ(u32(12), 3u);
  EXPECT_EQ(u32(16), block.size() - 28) << "item bytes";
  std::vector<uint32_t> ids;
  size_t at = 20;
  const unsigned char* record = nullptr;
  while (at + 8 <= block.size() && u32(at) != 0xFFFFFFFFu) {
    ids.push_back(u32(at));
    if (u32(at) == 8201) {
      ASSERT_EQ(u32(at + 4), 850u);
      record = block.data() + at + 8;
    }
    at += 8 + (u32(at + 4) + 3) / 4 * 4;
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{4098, 8193, 8201}));
  EXPECT_EQ(at + 8, block.size()) << "the end item closes the block";
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[0], 0x25);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 2), "bob");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 132), "99");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 327), "bob");
}

TEST_F(PrintJobDataTest, BadCommandLinesAreRefused) {
  const std::string data = (compat::testing::SourceDir() / "data").string();
  const std::vector<std::string> base = {"--root", "r", "--data", data, "--out", "a"};
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--owner", "ann"}, std::vector<std::string>{"--account", "1"},
        std::vector<std::string>{"--job-data", "f"},
        std::vector<std::string>{"--owner", std::string(65, 'a'), "--account", "1"},
        std::vector<std::string>{"--owner", "a\tb", "--account", "1"}}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(PrintCommand(args, KP_RENDERHOOK_PATH, KP_SHEETUI_PATH, "", out, err), 2) << extra.front();
    EXPECT_EQ(err.str().rfind("kphost: print: ", 0), 0u) << err.str();
  }
}

}  // namespace
}  // namespace kphost
