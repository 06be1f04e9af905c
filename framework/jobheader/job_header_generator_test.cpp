/*
 * Checks which positions the generator runs, in what order and with what data, and what it leaves
 * behind when a line fails. Several tests swap the real order table for one of probes: each probe
 * writes its own position number and logs its run in the ProbeLog behind g_log, which the fixture
 * sets and clears. Other tests use the real writers to check the frame of a whole header and that
 * a document name stays inside its line. The last tests look at the order table alone, without a
 * fixture.
 */
#include "framework/jobheader/job_header_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/jobheader/job_frame_writers.h"
#include "framework/testing/job_header_fixture.h"

namespace Kppf {
namespace {

// What the probe writers saw, shared by all of them in one test.
struct ProbeLog {
  // This list and the next two grow together, one entry for each Write that does not throw, so
  // equal indexes belong to the same run as long as none of them is cleared on its own.
  std::vector<int> positions;
  std::vector<const JobPageCounts*> pageCounts;
  std::vector<int32_t> kinds;
  // Raised by a probe's constructor and lowered by its destructor. maxLive keeps the highest value
  // reached, so 1 there means that no two writers existed at the same time.
  int live = 0;
  int maxLive = 0;
  // -1 means that no probe has written yet; the first one stores the model's refresh count here.
  int refreshesSeenFirst = -1;
  // 0 switches this failure and the next one off, because probes are numbered from 1.
  int throwAt = 0;           // a position whose writer fails to get a line
  int lineErrorAt = 0;       // a position whose line cannot be converted
  testing::JobHeaderModel* model = nullptr;
};
// A global, because a factory passes a probe nothing but the model and the job table. It must be
// set before the first probe is made and stay valid until the last one is gone.
ProbeLog* g_log = nullptr;

// Writes "<position>;" and records the run.
template <int N>
class Probe : public CJobAttrWriter {
 public:
  Probe(CDeviceModelMgr* model, CJobInfoTable* jobInfo) : CJobAttrWriter(model, jobInfo) {
    g_log->maxLive = std::max(g_log->maxLive, ++g_log->live);
  }
  ~Probe() override { --g_log->live; }
  void Write(std::string& out) override {
    if (g_log->refreshesSeenFirst < 0) g_log->refreshesSeenFirst = g_log->model->refreshCount;
    // Both failures come before the logging and the output, so a failing position leaves no entry
    // and no text.
    if (g_log->throwAt == N) throw std::bad_alloc();
    if (g_log->lineErrorAt == N) throw JobHeaderLineError("probe");
    g_log->positions.push_back(N);
    g_log->pageCounts.push_back(PageCountsOrNull());
    g_log->kinds.push_back(GetPdlKind());
    out += std::to_string(N) + ";";
  }
};

// The real order with every factory replaced by a probe of its position.
template <size_t... I>
std::array<JobHeaderPosition, sizeof...(I)> ProbeTable(std::index_sequence<I...>) {
  const auto real = JobHeaderOrder();
  return {JobHeaderPosition{real[I].position, real[I].writer, &MakeJobAttrWriter<Probe<int(I) + 1>>,
                            real[I].withPageCounts}...};
}

// Both ends are included: Range(6, 29) gives 24 positions.
std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int p = first; p <= last; ++p) r.push_back(p);
  return r;
}
std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

class JobHeaderGeneratorTest : public testing::JobHeaderTest {
 protected:
  JobHeaderGeneratorTest() : probes_(ProbeTable(std::make_index_sequence<kJobHeaderLast>())) {
    log_.model = &model;
    g_log = &log_;
  }
  // log_ ends with the fixture, so the global must not keep pointing at it.
  ~JobHeaderGeneratorTest() override { g_log = nullptr; }

  // The probes log numbers only; the names come from the real table, where position p is row p -
  // 1.
  std::vector<std::string> NamesRun() const {
    std::vector<std::string> names;
    for (int p : log_.positions) names.emplace_back(JobHeaderOrder()[p - 1].writer);
    return names;
  }

  ProbeLog log_;
  std::array<JobHeaderPosition, kJobHeaderLast> probes_;
};

TEST_F(JobHeaderGeneratorTest, PositionsRunPerPdlKind) {
  // PostScript runs 28 positions: 1, 2, 5, the block 6 to 29, and 104. The other kinds leave that
  // block out and run from 30 on. PCL and TRNL share one list, which has 3 and 4 but not 85 and
  // 86; QWL is the reverse.
  const std::vector<int> ps = Concat({{1, 2, 5}, Range(6, 29), {104}});
  const std::vector<int> pcl = Concat({Range(1, 5), Range(30, 84), Range(87, 104)});
  const std::vector<int> qwl = Concat({{1, 2, 5}, Range(30, 104)});
  const std::pair<const char*, const std::vector<int>*> cases[] = {
      {"PS", &ps}, {"PCL", &pcl}, {"QWL", &qwl}, {"TRNL", &pcl}};
  for (const auto& [option, expected] : cases) {
    // The log lasts for the whole test, so it is emptied to compare each kind's run alone.
    log_.positions.clear();
    log_.kinds.clear();
    model.current["PDLKind"] = option;
    CJobHeaderGenerator generator(&model, &table, nullptr);
    generator.SetOrderTable(probes_);
    std::string out;
    ASSERT_TRUE(generator.BuildHeader(out)) << option;
    EXPECT_EQ(log_.positions, *expected) << option;
    EXPECT_EQ(JobHeaderPositionsFor(generator.GetPdlKind()), *expected) << option;
    std::string text;
    for (int p : *expected) text += std::to_string(p) + ";";
    EXPECT_EQ(out, text) << option;
    for (int32_t kind : log_.kinds) EXPECT_EQ(kind, generator.GetPdlKind()) << option;
  }
}

TEST_F(JobHeaderGeneratorTest, WritersThatStandInBothSequences) {
  struct Case {
    const char* option;
    int jcidIndex;  // index of JCID among the positions run
    bool comments;  // DATE and DNAME run
  };
  // PS: 1 2 5 6(JCID); PCL/TRNL: 1 2 3 4 5 30..48(JCID) = index 4 + 19; QWL: 1 2 5 30..48.
  const Case cases[] = {{"PS", 3, false}, {"PCL", 23, true}, {"QWL", 21, false}, {"TRNL", 23, true}};
  for (const Case& c : cases) {
    log_.positions.clear();
    model.current["PDLKind"] = c.option;
    CJobHeaderGenerator generator(&model, &table, nullptr);
    generator.SetOrderTable(probes_);
    std::string out;
    ASSERT_TRUE(generator.BuildHeader(out));
    const std::vector<std::string> names = NamesRun();
    int jcid = -1, jcidCount = 0;
    bool date = false, dname = false, pblk = false, emod = false, staple = false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == "CJobAttrWriter_JCID") jcid = static_cast<int>(i), ++jcidCount;
      date |= names[i] == "CJobAttrWriter_DATE";
      dname |= names[i] == "CJobAttrWriter_DNAME";
      pblk |= names[i] == "CJobAttrWriter_PBLK";
      emod |= names[i] == "CJobAttrWriter_EMOD";
      staple |= names[i] == "CJobAttrWriter_STAPLE";
    }
    // JCID stands at positions 6 and 48. Each sequence must reach just one of them, or the line
    // would be missing or doubled.
    EXPECT_EQ(jcidCount, 1) << c.option;
    EXPECT_EQ(jcid, c.jcidIndex) << c.option;
    EXPECT_EQ(log_.positions[static_cast<size_t>(jcid)], std::string(c.option) == "PS" ? 6 : 48) << c.option;
    EXPECT_EQ(date, c.comments) << c.option;
    EXPECT_EQ(dname, c.comments) << c.option;
    // PBLK and EMOD stand at 85 and 86, the two positions that QWL runs and PCL does not.
    EXPECT_EQ(pblk, std::string(c.option) == "QWL") << c.option;
    EXPECT_EQ(emod, std::string(c.option) == "QWL") << c.option;
    EXPECT_EQ(staple, std::string(c.option) != "PS") << c.option;
    EXPECT_EQ(names.front(), "CJobAttrWriter_UEL");
    EXPECT_EQ(names.back(), "CJobAttrWriter_LANGUAGE");
    // The job mode follows STRINGCODESET and the comments and precedes every attribute.
    EXPECT_EQ(names[c.comments ? 4 : 2], "CJobAttrWriter_JOMO") << c.option;
  }
}

TEST_F(JobHeaderGeneratorTest, OnlyThePageCountPositionsGetTheRecord) {
  model.current["PDLKind"] = "PCL";
  const JobPageCounts counts{8, 2};
  CJobHeaderGenerator generator(&model, &table, &counts);
  generator.SetOrderTable(probes_);
  std::string out;
  ASSERT_TRUE(generator.BuildHeader(out));
  std::vector<std::string> withCounts;
  for (size_t i = 0; i < log_.positions.size(); ++i) {
    if (log_.pageCounts[i] == nullptr) continue;
    // The addresses are compared: the caller's own record has to arrive, not a copy of it.
    EXPECT_EQ(log_.pageCounts[i], &counts);
    withCounts.emplace_back(JobHeaderOrder()[log_.positions[i] - 1].writer);
  }
  EXPECT_EQ(withCounts, (std::vector<std::string>{"CJobAttrWriter_ROQSIDE2START", "CJobAttrWriter_BKTP",
                                                  "CJobAttrWriter_ROQJAMRECOVERY"}));
}

TEST_F(JobHeaderGeneratorTest, OneFreshWriterAtATimeAfterTheConstraintRefresh) {
  model.current["PDLKind"] = "QWL";
  CJobHeaderGenerator generator(&model, &table, nullptr);
  generator.SetOrderTable(probes_);
  std::string out;
  ASSERT_TRUE(generator.BuildHeader(out));
  EXPECT_EQ(log_.maxLive, 1);
  EXPECT_EQ(log_.live, 0);
  // 1 here shows that the refresh came before the first writer; 1 in the model's own count below
  // shows that it is done once per header, not once per writer.
  EXPECT_EQ(log_.refreshesSeenFirst, 1);
  EXPECT_EQ(model.refreshCount, 1);
}

TEST_F(JobHeaderGeneratorTest, AFailedLineFailsTheBuildAndKeepsTheCallersText) {
  model.current["PDLKind"] = "PCL";
  for (bool conversion : {false, true}) {
    // The first pass runs out of memory at position 38, after 13 probes have written; the second
    // fails at 104, after 77. Text has been collected both times, and none of it may reach `out`.
    log_.throwAt = conversion ? 0 : 38;        // HOLD
    log_.lineErrorAt = conversion ? 104 : 0;  // the language switch
    CJobHeaderGenerator generator(&model, &table, nullptr);
    generator.SetOrderTable(probes_);
    std::string out = "summary;";
    EXPECT_FALSE(generator.BuildHeader(out)) << conversion;
    EXPECT_EQ(out, "summary;") << conversion;
    // The writer that threw has to be destroyed as well while the exception leaves the generator.
    EXPECT_EQ(log_.live, 0);
  }
}

// A job table alone is not enough: the build stops before any writer runs and leaves the text
// alone.
TEST_F(JobHeaderGeneratorTest, NoModelNoHeader) {
  CJobHeaderGenerator generator(nullptr, &table, nullptr);
  std::string out = "x";
  EXPECT_FALSE(generator.BuildHeader(out));
  EXPECT_EQ(out, "x");
}

TEST_F(JobHeaderGeneratorTest, ReadPdlKindKeepsTheKindForUnknownOptions) {
  // The last three rows cannot be matched and keep the starting value 0, PostScript. "PCLXL" is
  // among them because it is the name in the language switch, not an option of "PDLKind". The null
  // row removes the option altogether.
  const std::pair<const char*, int32_t> cases[] = {
      {"PS", 0}, {"PCL", 1}, {"QWL", 2}, {"TRNL", 3}, {"PCLXL", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& [option, kind] : cases) {
    model.current.erase("PDLKind");
    if (option) model.current["PDLKind"] = option;
    EXPECT_EQ(CJobHeaderGenerator(&model, &table, nullptr).GetPdlKind(), kind) << (option ? option : "-");
  }
  // Starting from QWL makes the kept value differ from the default, so a reset to PostScript on
  // "bogus" would show.
  model.current["PDLKind"] = "QWL";
  CJobHeaderGenerator generator(&model, &table, nullptr);
  model.current["PDLKind"] = "bogus";
  generator.ReadPdlKind();
  EXPECT_EQ(generator.GetPdlKind(), kPdlKindQWL);
  model.current["PDLKind"] = "TRNL";
  generator.ReadPdlKind();
  EXPECT_EQ(generator.GetPdlKind(), kPdlKindTRNL);
}

TEST_F(JobHeaderGeneratorTest, TrailerIsExitAndEndOfJob) {
  const std::pair<const char*, const char*> cases[] = {
      {"PCL", "\x1B%-12345X@PJL EOJ\n"},
      {"QWL", "\x1B%-12345X@PJL EOJ\n"},
      {"TRNL", "\x1B%-12345X@PJL EOJ\n"},
      {"PS", "\x1B%-12345X@PJL EOJ\r\n"}};
  // The PDL kind changes only the line end of the trailer, and "data" checks that text already in
  // the string is kept.
  for (const auto& [option, expected] : cases) {
    model.current["PDLKind"] = option;
    CJobHeaderGenerator generator(&model, &table, nullptr);
    std::string out = "data";
    EXPECT_TRUE(generator.BuildTrailer(out));
    EXPECT_EQ(out, std::string("data") + expected) << option;
  }
}

TEST_F(JobHeaderGeneratorTest, BaseDoesNothing) {
  CJobHeaderGeneratorBase base;
  std::string out = "x";
  EXPECT_TRUE(base.BuildHeader(out));
  EXPECT_TRUE(base.BuildTrailer(out));
  EXPECT_EQ(out, "x");
}

// The real order: the framing writers around whatever the attribute writers add.
TEST_F(JobHeaderGeneratorTest, RealHeaderIsFramed) {
  struct Case {
    const char* option;
    const char* platform;
    const char* jobType;
    const char* end;
    const char* mode;  // null: no job-mode line
    const char* language;
  };
  // The first and last rows differ in the PDL kind but share platform and job type: PCL on
  // "Selvane" keeps its job mode line, PostScript loses it.
  const Case cases[] = {
      {"PCL", "Selvane", "Fax", "\n", "@PJL JOB MODE=DIRECTFAX", "@PJL ENTER LANGUAGE=PCLXL"},
      {"QWL", "", "NormalPrint", "\n", "@PJL JOB MODE=PRINTER", "@PJL ENTER LANGUAGE=QWL"},
      {"TRNL", "", "Form", "\n", "@PJL JOB MODE=PRINTER", "@PJL ENTER LANGUAGE=TRNL"},
      {"PS", "", "NormalPrint", "\r\n", "@PJL JOB MODE=PRINTER", "@PJL ENTER LANGUAGE=POSTSCRIPT"},
      {"PS", "Selvane", "Fax", "\r\n", nullptr, "@PJL ENTER LANGUAGE=POSTSCRIPT"},
  };
  for (const Case& c : cases) {
    model.current["PDLKind"] = c.option;
    model.current["pfsst_DevicePF"] = c.platform;
    SetJobType(c.jobType);
    CJobHeaderGenerator generator(&model, &table, nullptr);
    std::string out;
    ASSERT_TRUE(generator.BuildHeader(out)) << c.option;
    // rfind with position 0 can match only at the very start, so this is a test of the prefix: the
    // exit sequence with the first PJL line directly behind it.
    ASSERT_EQ(out.rfind("\x1B%-12345X@PJL ", 0), 0u) << c.option;
    const std::string language = std::string(c.language) + c.end;
    ASSERT_GE(out.size(), language.size());
    EXPECT_EQ(out.substr(out.size() - language.size()), language) << c.option;
    // Every line after the exit sequence ends in the job's line end.
    const std::string body = out.substr(9);
    size_t start = 0;
    while (start < body.size()) {
      const size_t lf = body.find('\n', start);
      ASSERT_NE(lf, std::string::npos) << c.option;
      // The LF stays part of the line, so a CR before it is found at size() - 2. The check below
      // compares two truth values: the CR must be there for PostScript and must be absent for the
      // others.
      const std::string line = body.substr(start, lf + 1 - start);
      EXPECT_EQ(line.rfind("@PJL ", 0), 0u) << line;
      EXPECT_EQ(line.size() >= 2 && line[line.size() - 2] == '\r', std::string(c.end) == "\r\n") << line;
      start = lf + 1;
    }
    if (c.mode) {
      EXPECT_NE(out.find(std::string(c.mode) + c.end), std::string::npos) << c.option;
      // If the header has no attribute line, the second find gives npos, the largest value, and
      // the check still holds.
      EXPECT_LT(out.find(c.mode), out.find("@PJL SET JOBATTR")) << c.option;
    } else {
      EXPECT_EQ(out.find("@PJL JOB MODE"), std::string::npos) << c.option;
    }
  }
}

// A probe that writes the job's document name (entry 2) as the job name.
class DocumentNameProbe : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  // Sends the same name through two routes, the job name line as UTF-16 and a short attribute as
  // ANSI text, so the cleaning of both is tested.
  void Write(std::string& out) override {
    WritePjlJobName(out, AnsiToWide(JobInfo()->GetString(2)));
    WriteShortAttr(out, "ACNA", JobInfo()->GetString(2));
  }
};

TEST_F(JobHeaderGeneratorTest, DocumentNameCannotInjectCommands) {
  // The name holds line ends, whole commands, an exit sequence and a quote. Once ESC, CR, LF and
  // the quote are dropped, the rest is harmless text within one value: "Q3@PJL SET
  // HOLD=OFF%-12345X..." up to the final x.
  ASSERT_TRUE(table.SetString(2, "Q3\r\n@PJL SET HOLD=OFF\r\n\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n\"x"));
  std::array<JobHeaderPosition, kJobHeaderLast> order;
  // The rows are copied so that one factory can be replaced; every other position keeps its real
  // writer.
  std::copy(JobHeaderOrder().begin(), JobHeaderOrder().end(), order.begin());
  order[39].create = &MakeJobAttrWriter<DocumentNameProbe>;  // position 40, JOBNAME
  model.current["PDLKind"] = "PCL";
  CJobHeaderGenerator generator(&model, &table, nullptr);
  generator.SetOrderTable(order);
  std::string out;
  ASSERT_TRUE(generator.BuildHeader(out));
  EXPECT_NE(out.find("\n@PJL SET JOBNAME=\"Q3@PJL SET HOLD=OFF%-12345X@PJL ENTER LANGUAGE=PCLXLx\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n@PJL SET JOBATTR=\"@ACNA=Q3@PJL SET HOLD=OFF%-12345X@PJL ENTER LANGUAGE=PCLXLx\"\n"),
            std::string::npos)
      << out;
  // One exit sequence, one language switch, and nothing else starts a line with HOLD.
  EXPECT_EQ(out.find('\x1B', 1), std::string::npos);
  EXPECT_EQ(out.find("\n@PJL SET HOLD"), std::string::npos);
  // The name's copy of the switch is followed by x, not by LF, so it does not match; the first
  // match has to be the last line of the header.
  EXPECT_EQ(out.find("@PJL ENTER LANGUAGE=PCLXL\n"), out.size() - std::string("@PJL ENTER LANGUAGE=PCLXL\n").size());
}

TEST(JobHeaderOrder, RowsAreInPositionOrder) {
  const auto order = JobHeaderOrder();
  ASSERT_EQ(order.size(), static_cast<size_t>(kJobHeaderLast));
  std::vector<int> withCounts;
  for (size_t i = 0; i < order.size(); ++i) {
    // The generator takes row p - 1 for position p without looking at this field, so a misplaced
    // row would run the wrong writer.
    EXPECT_EQ(order[i].position, static_cast<int>(i) + 1);
    EXPECT_EQ(std::string(order[i].writer).rfind("CJobAttrWriter_", 0), 0u) << order[i].position;
    if (order[i].withPageCounts) withCounts.push_back(order[i].position);
  }
  // These are the rows of ROQSIDE2START, BKTP and ROQJAMRECOVERY, in that order.
  EXPECT_EQ(withCounts, (std::vector<int>{34, 59, 97}));
  EXPECT_STREQ(order[0].writer, "CJobAttrWriter_UEL");
  EXPECT_STREQ(order[4].writer, "CJobAttrWriter_JOMO");
  EXPECT_STREQ(order[5].writer, "CJobAttrWriter_JCID");
  EXPECT_STREQ(order[47].writer, "CJobAttrWriter_JCID");
  // LUNA, like JCID above, has a row in each sequence: position 22 in the PostScript block and 30
  // at the start of the other.
  EXPECT_STREQ(order[21].writer, "CJobAttrWriter_LUNA");
  EXPECT_STREQ(order[29].writer, "CJobAttrWriter_LUNA");
  EXPECT_STREQ(order[103].writer, "CJobAttrWriter_LANGUAGE");
}

// A position and the row of the same writer in the other sequence share the
// factory, so filling one writer fills both of its rows.
TEST(JobHeaderOrder, AWriterHasOneFactory) {
  const auto order = JobHeaderOrder();
  for (const auto& a : order) {
    for (const auto& b : order) {
      // One side is made a std::string so that the text is compared and not the two pointers.
      if (std::string(a.writer) == b.writer) {
        EXPECT_EQ(a.create, b.create) << a.writer;
      }
    }
  }
}

// Every position of the order makes its writer.
TEST(JobHeaderOrder, EveryPositionHasAWriter) {
  // The generator skips a row without a factory and still reports success, so such a gap has to be
  // caught here.
  std::set<std::string> missing;
  for (const auto& row : JobHeaderOrder()) {
    if (row.create == nullptr) missing.insert(row.writer);
  }
  // The message is evaluated only when the check fails, so begin() is never read from an empty
  // set.
  EXPECT_TRUE(missing.empty()) << "first position without a writer: " << *missing.begin();
}

}  // namespace
}  // namespace Kppf
