// The job-information comment of the trailer: the page entries the page
// start adds, the job-level values the job's end copies, and the lines the
// writer places in pieces of the trailer's buffer.
#include "render/job/job_info_comment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "render/entry/render_pdev.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace {

// Its array size counts the NUL, so the text removed from each line is sizeof kPrefix - 1, here 23
// characters.
constexpr char kPrefix[] = "@PJL COMMENT KPJOBINFO ";

// Drives the record through the same order as a job: the constructor makes it, Page() adds
// entries, End() sets the counters and copies the job values, and Lines() reads the text back. All
// of them work on the one PDEV of the base fixture, so a setting changed in a test stays in force
// until that test changes it again.
class JobInfoCommentTest : public render::testing::DdmPdevTest {
 protected:
  JobInfoCommentTest() {
    // EXPECT rather than ASSERT, because googletest's fatal assertions return from the function
    // and cannot be used in a constructor.
    EXPECT_EQ(render::InitJobInfoComment(Pdev()), 0);
    Model().values[1358] = 0;  // no pass-through
    render::JobSettings& s = Pdev()->JobSettings;
    // This protocol value is what gives VERSION[0.0.0] in the default block; 0x02010000 gives
    // VERSION[1.0.0].
    s.protocolVersion = 0x02000000;
    s.colorMode = 1;
    s.copies = 1;
    // With collation asked for, the copies are reported as JOBCOPIES; rows that clear this flag
    // see them under PAGECOPIES instead.
    s.collateRequested = 1;
    Pdev()->PageLayout.nupCount = 1;
    // Without this flag the LOGICALPAGES line is left out, so the default block depends on it.
    Pdev()->JobPage.logicalCountValid = 1;
  }
  // Also runs after a test that has already released the record itself, so releasing twice has to
  // be harmless.
  ~JobInfoCommentTest() override { render::ReleaseJobInfoComment(Pdev()); }

  // Looks the record up on each call because some tests release it and make another. Call it only
  // while the PDEV has a record, since the pointer is dereferenced unchecked.
  render::KpJobInfoComment& Record() { return *Pdev()->JobResources.JobInfoComment; }

  // A physical page noted as its page start notes it: the media paper's
  // size, whether a colour code was chosen, the page's colour state and
  // its tray.
  void Page(int16_t width, int16_t height, DWORD chosen = 2, int32_t value = 1, int16_t tray = 7, int custom = 0) {
    // Sizes are in tenths of a millimetre: 2100 by 2970 becomes "210.0X297.0". The entry is built
    // from the PDEV's state at the time of the call, so settings such as colour mode, booklet and
    // binding must be in place before it.
    render::RenderPdev* p = Pdev();
    p->PageLayout.mediaPaper.width = width;
    p->PageLayout.mediaPaper.height = height;
    p->JobPage.pageColourChosen = chosen;
    p->JobPage.pageValue = value;
    p->JobPage.mediaSourceOverride = tray;
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // statement.
    ASSERT_EQ(render::UpdateJobInfoPageEntry(p, custom), 0);
  }
  // The job's end: its counters, then the job-level values.
  void End(WORD physical, WORD logical, int32_t sheets) {
    // The counters are given by the caller and not derived from the Page() calls, so a test can
    // make them differ from the number of entries. They must be set before the fill, which reads
    // them.
    render::JobPageFlags& job = Pdev()->JobPage;
    job.physicalPageIndex = physical;
    job.logicalPageCount = logical;
    job.sheetIndex = sheets;
    render::FillJobInfoComment(Pdev());
  }
  // Every line written in pieces of `piece` bytes, without the prefix; the
  // pieces in *pieces.
  std::vector<std::string> Lines(DWORD piece = 513, std::vector<std::string>* pieces = nullptr) {
    // Exactly as large as the size passed to the writer, so a piece is limited by the same number
    // the test checks it against.
    std::vector<char> buffer(piece);
    std::string all;
    int more = 0;
    int calls = 0;
    // The body runs before the test of `more` because only the writer sets it. The limit of 10,000
    // calls ends the loop if the writer keeps answering that lines remain.
    do {
      const int bytes = render::WriteJobInfoLines(&Record(), buffer.data(), piece, &more);
      EXPECT_GE(bytes, 0);
      // Leave before the count is used as a length: -1 cast to size_t would be a huge size.
      if (bytes < 0) break;
      EXPECT_LE(static_cast<DWORD>(bytes), piece);
      // The writer places no terminator, so the text is built from the returned byte count.
      const std::string text(buffer.data(), static_cast<size_t>(bytes));
      if (pieces) pieces->push_back(text);
      all += text;
    } while (more && ++calls < 10000);
    std::vector<std::string> lines;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\n', at);
      EXPECT_NE(end, std::string::npos) << "every line ends with LF";
      // Without this break the loop would not end: npos + 1 wraps to 0 and the split would start
      // again at the first line.
      if (end == std::string::npos) break;
      std::string line = all.substr(at, end - at);
      EXPECT_EQ(line.rfind(kPrefix, 0), 0u) << line;
      // The min keeps substr from throwing when a line is shorter than the 23-character prefix;
      // the check above has then already reported the line.
      lines.push_back(line.substr(std::min(line.size(), sizeof kPrefix - 1)));
      at = end + 1;
    }
    return lines;
  }
  // Compares the start only, so "NUP=1" would also match "NUP=16". A test that needs the exact
  // value has to compare the whole line.
  static bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
};

TEST_F(JobInfoCommentTest, AJobWithoutPagesHasNoPageLines) {
  End(0, 0, 1);
  const std::vector<std::string> lines = Lines();
  // Fatal, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "VERSION=1.2.0");
  EXPECT_EQ(lines.back(), "END");
  for (const char* absent : {"PHYSICALPAGES=", "PAGEINFOBEGIN", "PAGEINFO=", "PAGEINFOEND"})
    EXPECT_FALSE(HasLineStarting(lines, absent)) << absent;
  EXPECT_TRUE(HasLineStarting(lines, "LOGICALPAGES=0"));
}

// The default block, line by line, for one A4 monochrome page from the
// automatic tray.
TEST_F(JobInfoCommentTest, TheDefaultBlockLineByLine) {
  Page(2100, 2970);
  End(1, 1, 1);
  // Comparing the whole vector also fixes the order of the lines and the absence of others. The
  // automatic tray, 7 in Page(), is written as INTRAY[0].
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "VERSION=1.2.0",
                         "BEGIN",
                         "PDLTYPE=PDL[PCLXL]:VERSION[0.0.0]",
                         "JOBTYPE=PRINT",
                         "STOREDJOBTYPE=IMMEDIATE",
                         "JOBCOPIES=1",
                         "PAGECOPIES=1",
                         "DUPLEXTYPE=SIMPLEX",
                         "NUP=1",
                         "POSTER=1",
                         "BOOKLETTYPE=TYPE[NOBOOKLET]",
                         "PAGEORDER=1TON",
                         "SLIPSHEET=NOSLIPSHEET",
                         "TONERSAVE=OFF",
                         "PHYSICALPAGES=1",
                         "LOGICALPAGES=1",
                         "ESTIMATEDSHEETS=1",
                         "PASSTHROUGH=OFF",
                         "PAGEINFOBEGIN",
                         "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]",
                         "PAGEINFOEND",
                         "END",
                     }));
  // Protocol 2.1 and the pass-through setting.
  Pdev()->JobSettings.protocolVersion = 0x02010000;
  Model().values[1358] = 1;
  // Filling again replaces the job-level values in the same record. The earlier Lines() call
  // finished the block, so the next one starts again at VERSION and shows the new values.
  render::FillJobInfoComment(Pdev());
  const std::vector<std::string> again = Lines();
  EXPECT_TRUE(HasLineStarting(again, "PDLTYPE=PDL[PCLXL]:VERSION[1.0.0]"));
  EXPECT_TRUE(HasLineStarting(again, "PASSTHROUGH=ON"));
}

TEST_F(JobInfoCommentTest, EachPageSaysItsColourModeAndEmptyPagesAreNotCounted) {
  // In these rows setting 1 gives monochrome, 2 colour and 3 unknown, whatever the page's state.
  // Setting 0 leaves it to the page, which is colour only with both `chosen` and `value` at 2. The
  // last row shows that `chosen` 0 gives EMPTY even under the colour setting.
  struct Case {
    int32_t colorMode;
    DWORD chosen;
    int32_t value;
    const char* mode;
  } cases[] = {
      {1, 2, 1, "MODE[MONOCHROME]"}, {2, 2, 2, "MODE[COLOR]:COLORS[0]"}, {0, 2, 2, "MODE[COLOR]:COLORS[0]"},
      {0, 2, 1, "MODE[MONOCHROME]"}, {0, 2, 0, "MODE[MONOCHROME]"},      {0, 1, 2, "MODE[MONOCHROME]"},
      {3, 2, 1, "MODE[UNKNOWN]"},    {2, 0, 2, "MODE[EMPTY]"},
  };
  for (const Case& c : cases) {
    Pdev()->JobSettings.colorMode = c.colorMode;
    Page(2100, 2970, c.chosen, c.value);
  }
  // The counter says 8 while the line must say 7: PHYSICALPAGES comes from the entries that are
  // not EMPTY, and not from this counter.
  End(8, 8, 8);
  const std::vector<std::string> lines = Lines();
  EXPECT_TRUE(HasLineStarting(lines, "PHYSICALPAGES=7")) << "the empty page is not counted";
  std::vector<std::string> pages;
  // The equals sign keeps PAGEINFOBEGIN and PAGEINFOEND out of the match.
  for (const std::string& l : lines)
    if (l.rfind("PAGEINFO=", 0) == 0) pages.push_back(l);
  // Fatal, because the loop below indexes `cases` by the number of lines found.
  ASSERT_EQ(pages.size(), std::size(cases));
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(pages[i], std::string("PAGEINFO=SIZE[210.0X297.0]:") + cases[i].mode + ":INTRAY[0]:DUPLEX[SIMPLEX]");
}

TEST_F(JobInfoCommentTest, SizesTraysAndSidesOfPages) {
  // The first row shows the smaller dimension put first. Binding 2 gives DUPLEX and 1 gives
  // TUMBLE, but a booklet gives TUMBLE even with binding 2. Sources 0 and 5 both come out as tray
  // 32768. In the last row the full text "*-3276.8X-3276.8" has 16 characters; the 16-byte field
  // keeps one for the NUL, so the final 8 is cut.
  struct Case {
    int16_t width, height;
    int custom;
    int16_t tray;
    int32_t booklet, binding;
    const char* line;
  } cases[] = {
      {2970, 2100, 0, 1, 0, 0, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[1]:DUPLEX[SIMPLEX]"},
      {1001, 1505, 1, 272, 0, 2, "SIZE[*100.1X150.5]:MODE[MONOCHROME]:INTRAY[1]:DUPLEX[DUPLEX]"},
      {2159, 2794, 0, 261, 0, 1, "SIZE[215.9X279.4]:MODE[MONOCHROME]:INTRAY[3]:DUPLEX[TUMBLE]"},
      {2100, 2970, 0, 277, 1, 2, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[5]:DUPLEX[TUMBLE]"},
      {2100, 2970, 0, 283, 0, 0, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[6]:DUPLEX[SIMPLEX]"},
      {2100, 2970, 0, 265, 0, 0, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[201]:DUPLEX[SIMPLEX]"},
      {2100, 2970, 0, 267, 0, 0, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[203]:DUPLEX[SIMPLEX]"},
      {2100, 2970, 0, 0, 0, 0, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[32768]:DUPLEX[SIMPLEX]"},
      {2100, 2970, 0, 5, 0, 0, "SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[32768]:DUPLEX[SIMPLEX]"},
      // At most 15 characters of size text.
      {-32768, -32768, 1, 7, 0, 0, "SIZE[*-3276.8X-3276.]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"},
  };
  for (const Case& c : cases) {
    // Set on every row, before the page is noted, so a booklet or binding from one row does not
    // carry over into the next entry.
    Pdev()->JobSettings.booklet = c.booklet;
    Pdev()->PageLayout.duplexBinding = c.binding;
    Page(c.width, c.height, 2, 1, c.tray, c.custom);
  }
  End(10, 10, 10);
  std::vector<std::string> pages;
  for (const std::string& l : Lines())
    if (l.rfind("PAGEINFO=", 0) == 0) pages.push_back(l.substr(9));
  ASSERT_EQ(pages.size(), std::size(cases));
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], cases[i].line);
}

// The job-level lines from the job's settings.
TEST_F(JobInfoCommentTest, JobLevelValues) {
  // Each row changes the PDEV through a lambda without captures, which converts to a plain
  // function pointer, and lists only the lines it affects. The loop starts every row with 2
  // sheets, so ESTIMATEDSHEETS can be worked out: the first row's 3 copies give 2 x 3 = 6.
  struct Case {
    const char* what;
    void (*set)(render::RenderPdev*, render::testing::FakeDdmModel&);
    std::vector<std::string> lines;
  } cases[] = {
      {"secure print of 3 collated copies",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         p->JobSettings.jobType = 1;
         p->JobSettings.copies = 3;
       },
       {"JOBTYPE=PRINT", "STOREDJOBTYPE=SECURITY", "JOBCOPIES=3", "PAGECOPIES=1", "ESTIMATEDSHEETS=6"}},
      {"3 uncollated copies",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         // Uncollated copies move to PAGECOPIES and leave JOBCOPIES at 1.
         p->JobSettings.collateRequested = 0;
         p->JobSettings.copies = 3;
       },
       {"JOBCOPIES=1", "PAGECOPIES=3"}},
      {"sample print",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         // Collation is off here too, yet the 4 copies stay under JOBCOPIES: for a sample print
         // the job type outweighs the collate flag.
         p->JobSettings.collateRequested = 0;
         p->JobSettings.jobType = 2;
         p->JobSettings.copies = 4;
       },
       {"STOREDJOBTYPE=PROOF", "JOBCOPIES=4", "PAGECOPIES=1"}},
      {"copies collated by the driver",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         // The device makes a single copy, so both copy lines say 1, but the paper estimate still
         // counts all of them: 2 sheets x 4 = 8.
         p->JobSettings.driverCollate = 1;
         p->JobSettings.copies = 4;
       },
       {"JOBCOPIES=1", "PAGECOPIES=1", "ESTIMATEDSHEETS=8"}},
      {"mailboxes and delay",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) { p->JobSettings.jobType = 4; },
       {"STOREDJOBTYPE=PRIVATEMAILBOX"}},
      {"a fax job type", [](render::RenderPdev* p, render::testing::FakeDdmModel&) { p->JobSettings.jobType = 6; },
       {"JOBTYPE=DIRECTFAX", "STOREDJOBTYPE=IMMEDIATE"}},
      {"a form-making job",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) { p->JobSettings.noJobFraming = 1; },
       {"JOBTYPE=FORMREGISTRATION", "ESTIMATEDSHEETS=0"}},
      {"direct fax with its cover, delayed",
       [](render::RenderPdev* p, render::testing::FakeDdmModel& m) {
         // One sheet more than the 2 of the job, for the cover: ESTIMATEDSHEETS is 3.
         p->JobControl.DirectFax = 1;
         m.values[376] = 1;
         m.values[381] = 0;
         m.values[1800] = 1;
       },
       {"JOBTYPE=DIRECTFAX", "STOREDJOBTYPE=DELAY", "ESTIMATEDSHEETS=3"}},
      {"direct fax sent as a print job",
       [](render::RenderPdev* p, render::testing::FakeDdmModel& m) {
         // DirectFax is still set, but with value 381 at 1 the job is reported as PRINT and the
         // estimate stays at 2 sheets.
         p->JobControl.DirectFax = 1;
         m.values[376] = 1;
         m.values[381] = 1;
         m.values[1800] = 0;
       },
       {"JOBTYPE=PRINT", "STOREDJOBTYPE=IMMEDIATE", "ESTIMATEDSHEETS=2"}},
      {"a booklet of 10 sides in 2 copies",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         // The estimate comes from the sides and not from the sheet counter: at four to a sheet,
         // 10 sides round up to 3 sheets, and 2 copies make 6. TUMBLE follows from the booklet, as
         // the row sets no binding.
         p->JobSettings.booklet = 1;
         p->JobSettings.copies = 2;
         p->JobPage.physicalPageIndex = 10;
       },
       {"DUPLEXTYPE=TUMBLE", "BOOKLETTYPE=TYPE[NONEDIVIDE]", "ESTIMATEDSHEETS=6"}},
      {"a booklet divided into sets of 5 sheets",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         p->JobSettings.booklet = 1;
         p->JobSettings.bookletType = 1;
         p->JobSettings.bookletSheetsPerSet = 5;
       },
       {"BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]"}},
      {"a booklet divided by hand",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         p->JobSettings.booklet = 1;
         p->JobSettings.bookletType = 2;
         p->JobSettings.bookletSheetsPerSet = 0;
       },
       {"BOOKLETTYPE=TYPE[MANUALDIVIDE]"}},
      {"a 2 x 2 poster in 2 copies",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         // 2 columns x 2 rows are 4 tiles, and 2 sheets x 4 tiles x 2 copies make 16.
         p->JobSettings.poster = 1;
         p->JobSettings.posterColumns = p->JobSettings.posterRows = 2;
         p->JobSettings.copies = 2;
       },
       {"POSTER=4", "ESTIMATEDSHEETS=16"}},
      {"4-up, reversed, slip sheets of copies, toner saving",
       [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         p->PageLayout.nupCount = 4;
         p->JobSettings.reverseOrder = 1;
         p->JobSettings.slipSheetMode = 2;
         p->JobSettings.tonerSaveOn = 1;
       },
       {"NUP=4", "PAGEORDER=NTO1", "SLIPSHEET=COPY", "TONERSAVE=ON"}},
      {"empty slip sheets, two-sided", [](render::RenderPdev* p, render::testing::FakeDdmModel&) {
         p->JobSettings.slipSheetMode = 1;
         p->PageLayout.duplexBinding = 2;
       },
       {"SLIPSHEET=EMPTY", "DUPLEXTYPE=DUPLEX"}},
      {"no copies", [](render::RenderPdev* p, render::testing::FakeDdmModel&) { p->JobSettings.copies = 0; },
       {"ESTIMATEDSHEETS=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each row, so nothing filled in or marked present by the row before can
    // satisfy its expectations.
    render::ReleaseJobInfoComment(Pdev());
    ASSERT_EQ(render::InitJobInfoComment(Pdev()), 0);
    // Copies by value, taken before the row's changes so that they can be undone at the end of the
    // loop.
    const render::JobSettings keptSettings = Pdev()->JobSettings;
    const render::PageLayoutState keptLayout = Pdev()->PageLayout;
    // Set before the row's own function runs, which lets the booklet row replace the 2 with 10.
    Pdev()->JobPage.physicalPageIndex = 2;
    Pdev()->JobPage.logicalPageCount = 2;
    Pdev()->JobPage.sheetIndex = 2;
    c.set(Pdev(), Model());
    render::FillJobInfoComment(Pdev());
    const std::vector<std::string> lines = Lines();
    for (const std::string& want : c.lines) EXPECT_TRUE(HasLineStarting(lines, want)) << want;
    // Has to come before the settings are restored, as it reads the row's copies value.
    if (Pdev()->JobSettings.copies == 0) {
      EXPECT_FALSE(HasLineStarting(lines, "JOBCOPIES=")) << "a count that is not positive is not written";
    }
    // Only the settings, the layout and DirectFax are put back. The model's values stay as the fax
    // rows left them, so a row that depends on one must set it itself.
    Pdev()->JobSettings = keptSettings;
    Pdev()->PageLayout = keptLayout;
    Pdev()->JobControl.DirectFax = 0;
  }
}

TEST_F(JobInfoCommentTest, TheLogicalCountIsLeftOutOnceItStopped) {
  Page(2100, 2970);
  // The flag must be cleared before End(), whose fill decides whether the line is present. The
  // count of 0xFFFF, the largest a WORD holds, is then not written at all.
  Pdev()->JobPage.logicalCountValid = 0;
  End(1, 0xFFFF, 1);
  const std::vector<std::string> lines = Lines();
  EXPECT_FALSE(HasLineStarting(lines, "LOGICALPAGES="));
  EXPECT_TRUE(HasLineStarting(lines, "PHYSICALPAGES=1"));
}

TEST_F(JobInfoCommentTest, FinishingLinesAndPageOrientationsAreNeverWritten) {
  for (int i = 0; i < 3; ++i) Page(2100, 2970);
  // Written straight into the record, ahead of the fill, to show that values other than 0 in these
  // fields do not bring their lines into the block.
  Record().outTray = 2;
  Record().outTrayNumber = 3;
  Record().staple = 1;
  Record().punch = 2;
  Record().fold = 1;
  End(3, 3, 3);
  const std::vector<std::string> lines = Lines();
  for (const char* never : {"OUTTRAY=", "STAPLE=", "PUNCH=", "FOLD="})
    EXPECT_FALSE(HasLineStarting(lines, never)) << never;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("ORIENTATION["), std::string::npos) << l;
    EXPECT_EQ(l.find("POS["), std::string::npos) << l;
  }
}

// 513-byte pieces end with whole lines; together they are the block, and
// the block starts again at its first line once it is complete.
TEST_F(JobInfoCommentTest, PiecesNeverSplitALine) {
  // Widths from 100.0 to 129.9 mm make every page line different, so a line lost or repeated
  // between two pieces would show up in the comparison below.
  for (int i = 0; i < 300; ++i) Page(static_cast<int16_t>(1000 + i), 2970, 2, 1, static_cast<int16_t>(i % 300));
  End(300, 300, 300);
  std::vector<std::string> pieces;
  const std::vector<std::string> lines = Lines(513, &pieces);
  // A page line takes at least 93 bytes with its prefix and LF, so no more than five fit into 513
  // bytes and 300 pages need at least 60 pieces.
  ASSERT_GT(pieces.size(), 10u);
  for (const std::string& piece : pieces) {
    ASSERT_FALSE(piece.empty());
    EXPECT_EQ(piece.back(), '\n') << "a piece ends with a whole line";
    EXPECT_EQ(piece.rfind(kPrefix, 0), 0u) << "and starts with one";
    EXPECT_LE(piece.size(), 513u);
  }
  const auto pageLines =
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("PAGEINFO=", 0) == 0; });
  EXPECT_EQ(pageLines, 300);
  std::vector<std::string> whole;
  // A buffer of 1 MiB takes the whole block in one call, which gives the reference for the split
  // version. It works on the same record because the completed block made the writer start over.
  EXPECT_EQ(Lines(1 << 20, &whole), lines) << "the same lines in one piece";
  EXPECT_EQ(whole.size(), 1u);
  // A piece too small for the next line.
  std::vector<char> small(30);
  int more = 0;
  // The writer is back at its first line, which needs 23 + 13 + 1 = 37 bytes for the prefix,
  // "VERSION=1.2.0" and LF, so 30 cannot hold it.
  EXPECT_EQ(render::WriteJobInfoLines(&Record(), small.data(), 30, &more), -1);
  EXPECT_EQ(render::WriteJobInfoLines(nullptr, small.data(), 30, &more), -1);
}

TEST_F(JobInfoCommentTest, APageListOfManyChunks) {
  render::JobInfoPageList* list = render::NewJobInfoPageList();
  ASSERT_NE(list, nullptr);
  // Enough to fill the first chunk and grow a second: 1,850 - 1,600 leaves 250 entries, for which
  // the new chunk goes from 100 to 200 to 300.
  constexpr DWORD kPages = 1850;
  for (DWORD i = 1; i <= kPages; ++i) {
    render::JobInfoPageEntry* entry = render::AppendJobInfoPage(list);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(list->current, i);
    // Marks each entry with its own position, so the seeks below can tell that the content
    // survived the growth of its chunk.
    entry->position = i;
  }
  EXPECT_EQ(list->first->capacity, 1600u) << "the first chunk grew to its largest";
  ASSERT_NE(list->first->next, nullptr);
  EXPECT_EQ(list->first->next->capacity, 300u) << "then a new chunk grew by 100 at a time";
  // The positions on both sides of each limit: 100 and 101 around the first enlargement, 1600 and
  // 1601 around the step to the second chunk, and the two ends of the list.
  for (DWORD i : {1u, 100u, 101u, 1600u, 1601u, kPages}) {
    const render::JobInfoPageEntry* entry = render::SeekJobInfoPage(list, i);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->position, i);
    EXPECT_EQ(list->current, i);
  }
  EXPECT_EQ(render::SeekJobInfoPage(list, 0), nullptr);
  EXPECT_EQ(render::SeekJobInfoPage(list, kPages + 1), nullptr);
  EXPECT_EQ(list->current, kPages) << "a refused seek keeps the current entry";
  // This list belongs to no record, so the fixture's release does not reach it.
  render::FreeJobInfoPageList(list);
}

TEST_F(JobInfoCommentTest, AFormMakingJobNotesItsFirstPageOnly) {
  Pdev()->JobSettings.noJobFraming = 1;
  Page(2100, 2970);
  // Refused without an error: Page() still expects 0 from the update, and only the count shows
  // that no second entry was made.
  Page(2970, 4200);
  EXPECT_EQ(Record().pages->count, 1u);
}

TEST_F(JobInfoCommentTest, TheFaxCoverPageIsAOneSidedMonochromePage) {
  // Byte 13 picks the size, 0 for Letter and 2 for A4. The 14-byte row is the shortest data that
  // has this byte; with 13 bytes the size stays empty and the SIZE sub-field is left out of the
  // line.
  struct Case {
    std::vector<BYTE> data;
    const char* line;
  } cases[] = {
      {std::vector<BYTE>(20, 0), "PAGEINFO=SIZE[215.9X279.4]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"},
      {[] {
         std::vector<BYTE> d(14, 0);
         d[13] = 2;
         return d;
       }(),
       "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"},
      {std::vector<BYTE>(13, 0), "PAGEINFO=MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"},
  };
  for (const Case& c : cases) {
    render::ReleaseJobInfoComment(Pdev());
    ASSERT_EQ(render::InitJobInfoComment(Pdev()), 0);
    Pdev()->JobControl.CoverData = c.data.data();
    Pdev()->JobControl.CoverDataSize = static_cast<DWORD>(c.data.size());
    // Read anew for each case, since the sheet counter is not reset and goes up by one with every
    // cover page.
    const int32_t sheets = Pdev()->JobPage.sheetIndex;
    ASSERT_EQ(render::AddCoverPageEntry(Pdev()), 0);
    EXPECT_EQ(Pdev()->JobPage.sheetIndex, sheets + 1);
    render::FillJobInfoComment(Pdev());
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(HasLineStarting(lines, c.line)) << c.line;
  }
  // The data belongs to `cases`, which is destroyed before the fixture, so the PDEV must not keep
  // the pointer.
  Pdev()->JobControl.CoverData = nullptr;
}

TEST_F(JobInfoCommentTest, ValuesLoseControlCharacters) {
  Page(2100, 2970);
  End(1, 1, 1);
  // Put in after End(), so that the fill cannot overwrite it. If the CR and LF got through, the
  // comment would end there and "@PJL EOJ" would stand on a line of its own as a PJL command.
  std::strcpy(Record().pdlVersion, "2.\r\n@PJL EOJ\x1b");
  render::JobInfoPageEntry* entry = render::SeekJobInfoPage(Record().pages, 1);
  ASSERT_NE(entry, nullptr);
  // Five bytes: "A4", LF, DEL and the NUL. DEL (0x7F) lies above the printable characters and has
  // to be removed as well.
  std::memcpy(entry->size, "A4\n\x7f", 5);
  const std::vector<std::string> lines = Lines();
  EXPECT_TRUE(HasLineStarting(lines, "PDLTYPE=PDL[PCLXL]:VERSION[2.@PJL EOJ]"));
  EXPECT_TRUE(HasLineStarting(lines, "PAGEINFO=SIZE[A4]:"));
  // The same 22 lines as the default block, so no value has broken out into an extra one.
  EXPECT_EQ(lines.size(), 22u) << "no line more";
}

TEST_F(JobInfoCommentTest, TheRecordIsMadeOncePerPdev) {
  render::KpJobInfoComment* record = Pdev()->JobResources.JobInfoComment;
  // Spoils the line end so that the second call can be seen to restore it while keeping the record
  // itself.
  record->lineEnd[0] = 'x';
  ASSERT_EQ(render::InitJobInfoComment(Pdev()), 0);
  EXPECT_EQ(Pdev()->JobResources.JobInfoComment, record);
  EXPECT_EQ(record->lineEnd[0], '\n');
  EXPECT_EQ(record->present[1], 1);
  EXPECT_EQ(record->present[2], 1);
  EXPECT_EQ(record->present[26], 1);
  EXPECT_EQ(render::InitJobInfoComment(nullptr), -1);
  EXPECT_EQ(render::UpdateJobInfoPageEntry(nullptr, 0), -1);
  render::ReleaseJobInfoComment(Pdev());
  EXPECT_EQ(render::UpdateJobInfoPageEntry(Pdev(), 0), 0) << "without a record nothing is noted";
}

TEST_F(JobInfoCommentTest, TextHelpers) {
  // Exactly enough: ESC, the eight characters "%-12345X" and the NUL.
  char uel[10];
  EXPECT_EQ(render::WriteUel(uel), 9);
  EXPECT_EQ(std::string(uel), "\x1b%-12345X");
  EXPECT_EQ(render::WriteUel(nullptr), -310);
  char buffer[8];
  EXPECT_EQ(render::CopyAnsiText("EOJ", buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "EOJ");
  // Eight characters need nine bytes with the NUL, one more than the buffer has; the text is
  // refused and not cut short.
  EXPECT_EQ(render::CopyAnsiText("12345678", buffer, sizeof buffer), -310) << "no room for its NUL";
  EXPECT_EQ(render::CopyAnsiText(nullptr, buffer, sizeof buffer), -310);
  EXPECT_EQ(render::CopyWideAsAnsi(u"PCLXL", buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer), "PCLXL");
  EXPECT_EQ(render::CopyWideAsAnsi(u"too long a text", buffer, sizeof buffer), -310);
  EXPECT_EQ(render::CopyWideAsAnsi(nullptr, buffer, sizeof buffer), -310);
}

}  // namespace
