/*
 * Drives the font download with small fonts built in memory and checks the operators that come
 * out. A test parses a font into the fixture, sends glyph runs through EnsureFontDownloaded and
 * then DownloadRunGlyphs, and reads the recorded operators back, byte by byte where the layout
 * matters. The downloaded font list hangs on the pdev and outlives a run, so the order of runs
 * inside a test is part of what it checks. The parameterized test takes installed fonts instead
 * and has fontTools compare the rebuilt font with the file. The last tests call the TrueType
 * parser and the bold margin functions directly, without a device.
 */
#include "render/pclxl/font_download.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compat/engine_fonts.h"
#include "compat/testing/peers.h"
#include "compat/testing/source_tree.h"

#include "render/pclxl/downloaded_fonts.h"
#include "render/pclxl/truetype_font.h"
#include "render/testing/graphics_fixture.h"
#include "render/testing/truetype_builder.h"

namespace render {
namespace {

using kphost::pclxl::Operator;
using testing::ByteVector;
using testing::CompositeGlyph;
using testing::SfntBuilder;
using testing::SimpleGlyph;
using Ops = std::vector<const Operator*>;

// Font data is big-endian. Neither reader checks the size, so a test asserts that the bytes exist
// before it reads at a fixed offset.
uint32_t Big16(const std::vector<uint8_t>& v, size_t at) { return (v[at] << 8) | v[at + 1]; }
uint32_t Big32(const std::vector<uint8_t>& v, size_t at) { return (Big16(v, at) << 16) | Big16(v, at + 2); }

// The shared state of the download tests: one parsed font in info_, and the pdev of the base
// fixture with its list of downloaded fonts. A test calls UseFont first, since Run hands info_ to
// the download.
class FontDownloadTest : public testing::GraphicsTest {
 protected:
  // Parses `bytes` (kept alive by the test) into info_.
  void UseFont(ByteVector bytes) {
    // The bytes move into the member before they are parsed, so that they live as long as info_
    // does.
    file_ = std::move(bytes);
    // The empty face name goes with a single-font file; only a collection needs a name to choose
    // by. ASSERT_EQ needs a function that returns void, which is why UseFont returns nothing.
    ASSERT_EQ(ParseTrueTypeFontFile(file_.data(), static_cast<DWORD>(file_.size()), u"", &info_), 0);
  }
  // The value initialization leaves angle, shear, bold value and vertical mode at zero. `name`
  // must fit fontName with its NUL, 97 characters at most. Two states with the same name mean the
  // same device font.
  TextFontState State(const char* name, WORD symbolSet = kTrueTypeSymbolSet) {
    TextFontState s{};
    std::strcpy(s.fontName, name);
    s.symbolSet = symbolSet;
    s.scaleX = s.scaleY = 1.0f;
    s.charSize = 100;
    return s;
  }
  // Downloads glyphs `glyphs` as one run; the codes they got.
  std::vector<WORD> Run(const TextFontState& state, std::vector<WORD> glyphs, int* result = nullptr) {
    // `glyphs` is a copy that DownloadRunGlyphs overwrites with codes; the positions keep the
    // handles as they were.
    std::vector<GLYPHPOS> positions(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) positions[i].hg = glyphs[i];
    // Neither FONTOBJ nor STROBJ is given: the TrueType way is driven here by info_ and the
    // handles alone.
    int r = EnsureFontDownloaded(Pdev(), nullptr, nullptr, static_cast<DWORD>(glyphs.size()), kTextTrueType, state,
                                 info_);
    // The font must be in the list with room for the run before any glyph gets a code, so a
    // failure here skips the glyphs.
    if (r == 0)
      r = DownloadRunGlyphs(Pdev(), nullptr, nullptr, static_cast<DWORD>(glyphs.size()), positions.data(),
                            kTextTrueType, state, info_, glyphs.data());
    // A caller that passes `result` judges the outcome itself, as the tests of failing glyphs do;
    // without it a failure is a test failure.
    if (result)
      *result = r;
    else
      EXPECT_EQ(r, 0);
    // These are codes when both calls returned 0; after a failure the values mean nothing.
    return glyphs;
  }
  // The header bytes of the ReadFontHeader operators of `ops`, joined.
  static std::vector<uint8_t> HeaderBytes(const Ops& ops) {
    // A header larger than one piece comes in several operators, and the offsets the tests use
    // count from the start of the joined bytes.
    std::vector<uint8_t> out;
    for (const Operator* op : ops)
      if (std::string(op->name) == "ReadFontHeader") out.insert(out.end(), op->data.begin(), op->data.end());
    return out;
  }
  // The result holds the operator pointers themselves, so it stays usable when `ops` was a
  // temporary vector.
  static std::vector<const Operator*> Chars(const Ops& ops) {
    std::vector<const Operator*> out;
    for (const Operator* op : ops)
      if (std::string(op->name) == "ReadChar") out.push_back(op);
    return out;
  }

  void TearDown() override {
    // The list is reached through Pdev(), so it is emptied before the base fixture takes its
    // things down.
    ResetDownloadedFontList(&Pdev()->FontDownload);
    GraphicsTest::TearDown();
  }

  ByteVector file_;
  TrueTypeFontInfo info_{};
};

// Codes follow the first appearance in the run: glyph 2 gets 0, glyph 1 gets 1, and the second
// glyph 2 takes code 0 again without another ReadChar.
TEST_F(FontDownloadTest, FirstRunSendsTheHeaderAndEachNewGlyphOnceInOneCharBlock) {
  UseFont(SfntBuilder::Minimal({SimpleGlyph(), SimpleGlyph(8), SimpleGlyph(12)}).Bytes());
  const TextFontState state = State("Test:OL");
  EXPECT_EQ(Run(state, {2, 1, 2}), (std::vector<WORD>{0, 1, 0}));
  const Ops ops = NewOperators();
  EXPECT_EQ(Names(ops), (testing::Strings{"BeginFontHeader", "ReadFontHeader", "EndFontHeader", "BeginChar",
                                          "ReadChar", "ReadChar", "EndChar"}));
  EXPECT_EQ(ops[0]->Text("FontName"), "Test:OL");
  EXPECT_EQ(ops[0]->Int("FontFormat"), 0);
  EXPECT_EQ(ops[3]->Text("FontName"), "Test:OL");
  const auto chars = Chars(ops);
  EXPECT_EQ(chars[0]->Int("CharCode"), 0);
  EXPECT_EQ(chars[1]->Int("CharCode"), 1);
  EXPECT_EQ(chars[0]->Find("CharDataSize")->value.tag, 0xC2);
  // Glyph 2: format 1, class 0, L + 4, the glyph index, its 24 bytes
  // (22 and the padding its "loca" entry covers).
  ASSERT_EQ(chars[0]->data.size(), 6u + 24u);
  EXPECT_EQ(chars[0]->data[0], 1);
  EXPECT_EQ(chars[0]->data[1], 0);
  EXPECT_EQ(Big16(chars[0]->data, 2), 28u);
  EXPECT_EQ(Big16(chars[0]->data, 4), 2u);
  // The 30 bytes are format and class (2) and the 28 that the size field counts: itself (2), the
  // glyph index (2) and the outline (24).
  EXPECT_EQ(chars[0]->Int("CharDataSize"), 30);

  // The same glyphs again: codes only, no download.
  EXPECT_EQ(Run(state, {1, 2}), (std::vector<WORD>{1, 0}));
  EXPECT_TRUE(NewOperators().empty());
}

// The header keeps a fixed number of directory entries. Without "cvt " the other tables move up in
// tag order and the eighth entry stays blank, while the count still says 8.
TEST_F(FontDownloadTest, HeaderDirectoryFollowsTheTableSetWithGdirAndEmptyEntriesForMissingTables) {
  SfntBuilder font = SfntBuilder::Minimal({SimpleGlyph()});
  font.Drop("cvt ");
  UseFont(font.Bytes());
  Run(State("NoCvt:OL"), {0});
  const std::vector<uint8_t> h = HeaderBytes(NewOperators());
  // The directory starts at byte 26: 14 bytes up to the end of the segment length, then the 12
  // bytes of the TrueType offset table. Eight entries of 16 bytes must follow, 154 bytes in all.
  ASSERT_GE(h.size(), 26u + 16 * 8);
  EXPECT_EQ(Big16(h, 2), 590u);
  EXPECT_EQ(h[4], 1);
  EXPECT_EQ(Big16(h, 6), 1024u);
  EXPECT_EQ(h[8], 'G');
  EXPECT_EQ(h[9], 'T');
  EXPECT_EQ(Big16(h, 18), 8u);  // n still counts "cvt "
  // The search fields follow from 8 tables: 8 * 16 = 128, the power of two is 3, and 8 * 16 - 128
  // = 0.
  EXPECT_EQ(Big16(h, 20), 128u);
  EXPECT_EQ(Big16(h, 22), 3u);
  EXPECT_EQ(Big16(h, 24), 0u);
  const std::vector<std::string> expected = {"fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep", ""};
  for (size_t i = 0; i < 8; ++i) {
    const size_t e = 26 + 16 * i;
    std::string tag;
    // Zero bytes are left out, so that a blank entry gives the empty string.
    for (int k = 0; k < 4; ++k)
      if (h[e + k]) tag.push_back(static_cast<char>(h[e + k]));
    EXPECT_EQ(tag, expected[i]) << i;
    if (tag == "gdir" || tag.empty()) {
      EXPECT_EQ(Big32(h, e + 4), 0u);
      EXPECT_EQ(Big32(h, e + 8), 0u);
      EXPECT_EQ(Big32(h, e + 12), 0u);
    }
  }
  // The end segment closes the header.
  EXPECT_EQ(Big16(h, h.size() - 6), 0xFFFFu);
  EXPECT_EQ(Big32(h, h.size() - 4), 0u);
  // The segment length at byte 10 counts what lies between the 14 bytes before it ends and the 6
  // bytes of the end segment.
  EXPECT_EQ(Big32(h, 10) + 14 + 6, h.size());
}

TEST_F(FontDownloadTest, HeaderOverOneReadSplitsIntoPiecesOf65535) {
  SfntBuilder font = SfntBuilder::Minimal({SimpleGlyph()});
  // 32 + 16 * 8 + the tables = 70,000 bytes: fpgm fills what the others leave.
  const size_t others = 4 + 4 + 56 + 36 + 4 + 8;  // cvt, prep, head, hhea, hmtx, maxp (padded)
  // The 32 bytes are the 26 before the directory and the 6 of the end segment. The other tables
  // take 112, which leaves 70000 - 32 - 128 - 112 = 69728 for "fpgm", a multiple of 4 that needs
  // no padding.
  font.Table("fpgm", ByteVector(70000 - 32 - 128 - others, 0x2C));
  UseFont(font.Bytes());
  Run(State("Big:OL"), {0});
  const Ops ops = NewOperators();
  std::vector<int64_t> lengths;
  for (const Operator* op : ops)
    if (std::string(op->name) == "ReadFontHeader") {
      // The announced length must equal the bytes carried in each piece, not merely in the sum.
      // The last piece takes the rest, 70000 - 65535 = 4465.
      lengths.push_back(*op->Int("FontHeaderLength"));
      EXPECT_EQ(op->data.size(), static_cast<size_t>(lengths.back()));
    }
  EXPECT_EQ(lengths, (std::vector<int64_t>{65535, 4465}));
}

// 1000 codes are taken and 30 more would make 1030, past the 1024 of a normal font. The font is
// removed and sent again, and it then holds the 30 glyphs of the second run alone.
TEST_F(FontDownloadTest, FullNormalFontIsRemovedAndDownloadedAgainWithFreeCodes) {
  std::vector<ByteVector> glyphs(1100, SimpleGlyph(2));
  UseFont(SfntBuilder::Minimal(glyphs).Bytes());
  const TextFontState state = State("Full:OL");
  std::vector<WORD> first;
  for (WORD g = 0; g < 1000; ++g) first.push_back(g);
  Run(state, first);
  // Takes the first run's operators out of the way, so that ops[0] below belongs to the second
  // run.
  NewOperators();
  std::vector<WORD> next;
  for (WORD g = 1000; g < 1030; ++g) next.push_back(g);
  const std::vector<WORD> codes = Run(state, next);
  const Ops ops = NewOperators();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(std::string(ops[0]->name), "RemoveFont");
  EXPECT_EQ(ops[0]->Text("FontName"), "Full:OL");
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1u);
  EXPECT_EQ(codes.front(), 0);  // the font starts again from code 0
  EXPECT_EQ(Pdev()->FontDownload.count, 1);
  EXPECT_EQ(Pdev()->FontDownload.head->codeCount, 30);
  // The device no longer has the font that was selected, so the remembered selection must go too;
  // otherwise the next text could skip selecting the new one.
  EXPECT_EQ(Pdev()->GraphicsState.font.reselect, 1);
  EXPECT_STREQ(Pdev()->GraphicsState.font.fontName, "No Font");
}

// A run of 1500 glyphs is over the normal limit, so the font gets room for the file's 1600 glyphs,
// not for the run's 1500. The 100 glyphs that follow fill it exactly, and no removal is needed.
TEST_F(FontDownloadTest, LargeRunMakesAFontOfTheGlyphCountThatIsNeverRemoved) {
  std::vector<ByteVector> glyphs(1600, SimpleGlyph(0));
  UseFont(SfntBuilder::Minimal(glyphs).Bytes());
  const TextFontState state = State("Large:OL");
  std::vector<WORD> run;
  for (WORD g = 0; g < 1500; ++g) run.push_back(g);
  Run(state, run);
  const std::vector<uint8_t> h = HeaderBytes(NewOperators());
  EXPECT_EQ(Big16(h, 6), 1600u);
  ASSERT_NE(Pdev()->FontDownload.head, nullptr);
  EXPECT_EQ(Pdev()->FontDownload.head->capacity, 1600u);
  std::vector<WORD> more;
  for (WORD g = 1500; g < 1600; ++g) more.push_back(g);
  Run(state, more);
  const Ops ops = NewOperators();
  EXPECT_EQ(Count(ops, "RemoveFont"), 0u);
  EXPECT_EQ(Count(ops, "ReadChar"), 100u);
}

// Glyph 2 is composite and gets code 0; its components 0 and 1 follow under 0xFFFF and use up no
// code, so glyph 3 gets code 1.
TEST_F(FontDownloadTest, CompositeComponentsFollowUnderCodeFFFFBeforeTheNextGlyph) {
  UseFont(SfntBuilder::Minimal({SimpleGlyph(), SimpleGlyph(4), CompositeGlyph({0, 1}), SimpleGlyph(2)}).Bytes());
  Run(State("Comp:OL"), {2, 3});
  const auto chars = Chars(NewOperators());
  std::vector<std::pair<int64_t, uint32_t>> sent;  // code, glyph index
  for (const Operator* op : chars) sent.emplace_back(*op->Int("CharCode"), Big16(op->data, 4));
  EXPECT_EQ(sent, (std::vector<std::pair<int64_t, uint32_t>>{{0, 2}, {0xFFFF, 0}, {0xFFFF, 1}, {1, 3}}));
}

TEST_F(FontDownloadTest, CompositeNamingItselfOrNestingTooDeepFailsInsteadOfRecursing) {
  std::vector<ByteVector> deep;
  // Glyph 0 names glyph 1 and so on until glyph 38 names the simple glyph 39: 39 composites in a
  // row without a cycle, so that the depth limit alone can stop it.
  for (uint16_t g = 0; g < 40; ++g) deep.push_back(g + 1 < 40 ? CompositeGlyph({static_cast<uint16_t>(g + 1)}) : SimpleGlyph());
  struct Case {
    const char* what;
    std::vector<ByteVector> glyphs;
    WORD glyph;
  };
  const Case cases[] = {
      {"self", {SimpleGlyph(), CompositeGlyph({0, 1})}, 1},
      {"cycle", {CompositeGlyph({1}), CompositeGlyph({0})}, 0},
      {"deep", deep, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // The cases share one font name and the download goes by name. With the list left as it was, a
    // case would meet the font of the case before.
    ResetDownloadedFontList(&Pdev()->FontDownload);
    UseFont(SfntBuilder::Minimal(c.glyphs).Bytes());
    int result = 0;
    Run(State("Loop:OL"), {c.glyph}, &result);
    EXPECT_EQ(result, -1);
  }
}

// An empty glyph is still sent, so that its code exists in the device. `withMetrics` speaks of the
// glyph data: it carries the metrics when the font header does not.
TEST_F(FontDownloadTest, EmptyGlyphHasOnlyItsHeaderWithOrWithoutMetrics) {
  for (const bool withMetrics : {false, true}) {
    SCOPED_TRACE(withMetrics);
    Restart();
    ResetDownloadedFontList(&Pdev()->FontDownload);
    if (withMetrics) Model().globals["*CapSupport_FONTHDR_WO_METRICS:"] = "True";
    UseFont(SfntBuilder::Minimal({SimpleGlyph(), ByteVector{}}).Bytes());
    Run(State("Empty:OL"), {1});
    const auto chars = Chars(NewOperators());
    ASSERT_EQ(chars.size(), 1u);
    // The metrics add two words, bearing and advance, between the size field and the glyph index.
    // The size field excludes the first two bytes, hence 10 - 2 = 8 and 6 - 2 = 4.
    ASSERT_EQ(chars[0]->data.size(), withMetrics ? 10u : 6u);
    EXPECT_EQ(chars[0]->data[1], withMetrics ? 1 : 0);
    EXPECT_EQ(Big16(chars[0]->data, 2), withMetrics ? 8u : 4u);
    if (withMetrics) {
      EXPECT_EQ(Big16(chars[0]->data, 4), 11u);   // left side bearing of glyph 1
      EXPECT_EQ(Big16(chars[0]->data, 6), 101u);  // its advance
      EXPECT_EQ(Big16(chars[0]->data, 8), 1u);
    }
  }
}

TEST_F(FontDownloadTest, WithoutMetricsTheHeaderLacksHheaAndHmtx) {
  Model().globals["*CapSupport_FONTHDR_WO_METRICS:"] = "True";
  UseFont(SfntBuilder::Minimal({SimpleGlyph()}).Bytes());
  Run(State("NoMetrics:OL"), {0});
  const std::vector<uint8_t> h = HeaderBytes(NewOperators());
  EXPECT_EQ(Big16(h, 18), 6u);
  std::string tags;
  // Each entry begins with its four-byte tag; "cvt " keeps its trailing space, which is why the
  // expected text has "cvt ,".
  for (size_t i = 0; i < 6; ++i) tags += std::string(h.begin() + 26 + 16 * i, h.begin() + 30 + 16 * i) + ",";
  EXPECT_EQ(tags, "cvt ,fpgm,gdir,head,maxp,prep,");
}

// The capability counts when its value is exactly "True"; another case or a trailing space leaves
// all eight tables in the header.
TEST_F(FontDownloadTest, OtherCapabilityValuesKeepTheMetricsInTheHeader) {
  for (const char* value : {"False", "true", "True "}) {
    Restart();
    ResetDownloadedFontList(&Pdev()->FontDownload);
    Model().globals["*CapSupport_FONTHDR_WO_METRICS:"] = value;
    UseFont(SfntBuilder::Minimal({SimpleGlyph()}).Bytes());
    Run(State("Metrics:OL"), {0});
    EXPECT_EQ(Big16(HeaderBytes(NewOperators()), 18), 8u) << value;
  }
}


// A python3 that has fontTools; "" when none has.
std::string FontToolsPython() {
  // The import itself is tried, since a Python without the package is of no use here. The first
  // candidate that manages it wins.
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    const std::string command = std::string(candidate) + " -c 'import fontTools' 2>/dev/null";
    if (std::system(command.c_str()) == 0) return candidate;
  }
  return {};
}

std::string RunOracle(const std::string& python, const std::string& arguments) {
  // The error output is joined to the normal output, so that a Python error reaches the test as a
  // line it does not know and fails it. An empty result means that the pipe did not open or
  // nothing was printed.
  const std::string script = (compat::testing::SourceDir() / "render/testing/fonts/gt_segment_oracle.py").string();
  FILE* pipe = popen((python + " '" + script + "' " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// One font file, the face to take from it, and whether the device model asks for metrics with the
// glyphs.
struct OracleCase {
  const char* file;
  const char16_t* faceName;
  bool withoutMetrics;
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class FontOracleTest : public FontDownloadTest, public ::testing::WithParamInterface<OracleCase> {};

// The downloaded header and glyphs, rebuilt into a font, read by fontTools
// as the original file reads.
TEST_P(FontOracleTest, DownloadedFontRebuildsIntoTheOriginalTablesAndGlyphs) {
  const std::string python = FontToolsPython();
  if (python.empty()) KP_MISSING_PEER() << "python3 with fontTools is missing";
  const OracleCase& c = GetParam();
  std::ifstream in(c.file, std::ios::binary);
  if (!in) KP_MISSING_PEER() << c.file << " is missing";
  // Fills file_ directly instead of through UseFont, because the parser gets the case's face name
  // here.
  file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ASSERT_EQ(ParseTrueTypeFontFile(file_.data(), static_cast<DWORD>(file_.size()), c.faceName, &info_), 0);
  if (c.withoutMetrics) Model().globals["*CapSupport_FONTHDR_WO_METRICS:"] = "True";
  auto font = compat::EngineFont::TrueType(c.file, compat::FontRealization{});
  ASSERT_NE(font, nullptr);
  std::vector<WORD> glyphs;
  // The handles come from the same file that is downloaded. The accented letters are in the text
  // to bring composite glyphs into the run, which is checked further down.
  for (char16_t ch : std::u16string(u"Text \u00E9\u00C5g")) glyphs.push_back(static_cast<WORD>(font->GlyphOf(ch)));
  Run(State("Oracle:OL"), glyphs);
  const Ops ops = NewOperators();
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kp-font-oracle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> header = HeaderBytes(ops);
  std::ofstream(dir / "header", std::ios::binary).write(reinterpret_cast<const char*>(header.data()), header.size());
  std::ofstream g(dir / "glyphs", std::ios::binary);
  size_t composites = 0;
  for (const Operator* op : Chars(ops)) {
    // The glyph index is the last word before the outline in both layouts, so it is read at head -
    // 2 whichever size applies.
    const size_t head = c.withoutMetrics ? 10 : 6;
    ASSERT_GE(op->data.size(), head);
    EXPECT_EQ(op->data[1], c.withoutMetrics ? 1 : 0);
    composites += *op->Int("CharCode") == 0xFFFF;
    const uint32_t length = static_cast<uint32_t>(op->data.size() - head);
    // A record for the oracle is the glyph index (2 bytes), the big-endian outline length (4
    // bytes) and the outline.
    const uint8_t record[6] = {op->data[head - 2], op->data[head - 1], static_cast<uint8_t>(length >> 24),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)};
    g.write(reinterpret_cast<const char*>(record), 6);
    g.write(reinterpret_cast<const char*>(op->data.data() + head), length);
  }
  // Closing writes out the buffered bytes before the oracle opens the file.
  g.close();
  EXPECT_GT(composites, 0u) << "the run should hold a composite glyph";
  const std::string out = RunOracle(python, std::string("'") + c.file + "' 0 '" + (dir / "header").string() + "' '" +
                                                (dir / "glyphs").string() + "'");
  std::filesystem::remove_all(dir);
  std::istringstream lines(out);
  std::string line;
  size_t tables = 0, glyphLines = 0;
  bool sawCounts = false, sawFormat = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "table") {
      std::string tag;
      // The flags start at 0, so a line that lacks one of them fails instead of passing.
      int same = 0, checksum = 0, fileChecksum = 0;
      words >> tag >> same >> checksum >> fileChecksum;
      EXPECT_TRUE(same && checksum && fileChecksum) << line;
      EXPECT_NE(c.withoutMetrics && (tag == "hhea" || tag == "hmtx"), true) << line;
      ++tables;
    } else if (what == "n") {
      int n = 0;
      words >> n;
      EXPECT_EQ(n, c.withoutMetrics ? 6 : 8);
    } else if (what == "gdir") {
      EXPECT_EQ(line, "gdir 0 0 0");
    } else if (what == "numGlyphs" || what == "indexToLocFormat") {
      // Two different start values make a line without its numbers fail the comparison.
      long a = -1, b = -2;
      words >> a >> b;
      EXPECT_EQ(a, b) << line;
      (what == "numGlyphs" ? sawCounts : sawFormat) = true;
    } else if (what == "glyph") {
      int gid = 0, same = 0, contours = 0, metrics = 0;
      words >> gid >> same >> contours >> metrics;
      EXPECT_TRUE(same && metrics) << line;
      ++glyphLines;
    } else if (what == "metrics") {
      if (!c.withoutMetrics) continue;
      int gid = 0, advance = 0, bearing = 0;
      words >> gid >> advance >> bearing;
      // The glyph data holds the bearing at 4, the advance at 6 and the glyph index at 8. The
      // bearing is signed and goes through int16_t before it is compared.
      for (const Operator* op : Chars(ops))
        if (static_cast<int>(Big16(op->data, 8)) == gid) {
          EXPECT_EQ(static_cast<int>(Big16(op->data, 6)), advance) << line;
          EXPECT_EQ(static_cast<int16_t>(Big16(op->data, 4)), bearing) << line;
        }
    } else if (what == "end_segment") {
      EXPECT_EQ(line, "end_segment ffff00000000");
    } else {
      ADD_FAILURE() << "oracle: " << line;
    }
  }
  // Besides "gdir" the header has seven tables, or five without metrics; the limits let a font
  // lack one of them. These totals also catch an oracle that printed nothing, for which the loop
  // above checks nothing.
  EXPECT_GE(tables, c.withoutMetrics ? 4u : 6u) << out;
  EXPECT_TRUE(sawCounts && sawFormat) << out;
  EXPECT_GE(glyphLines, 5u) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontOracleTest,
    ::testing::Values(OracleCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", u"DejaVu Sans", false},
                      OracleCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", u"DejaVu Sans", true},
                      OracleCase{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                 u"Liberation Sans", false}));

TEST(TrueTypeFileTest, TablesOutsideTheFileAndMissingRequiredTablesAreRefused) {
  const ByteVector good = SfntBuilder::Minimal({SimpleGlyph()}).Bytes();
  TrueTypeFontInfo info{};
  ASSERT_EQ(ParseTrueTypeFontFile(good.data(), static_cast<DWORD>(good.size()), u"", &info), 0);
  EXPECT_EQ(info.glyphCount, 1);
  EXPECT_EQ(info.locationFormat, 1);
  // The file cut short: the last table runs past its end.
  EXPECT_EQ(ParseTrueTypeFontFile(good.data(), static_cast<DWORD>(good.size() - 8), u"", &info), -1);
  // A length that claims more than the file.
  ByteVector longer = good;
  // The first entry follows the 12-byte offset table, and its length follows tag, checksum and
  // offset, 12 bytes more. 0x7F in the top byte claims about two gigabytes.
  longer[12 + 12] = 0x7F;  // the first entry's length
  EXPECT_EQ(ParseTrueTypeFontFile(longer.data(), static_cast<DWORD>(longer.size()), u"", &info), -1);
  for (const char* tag : {"maxp", "hhea", "head"}) {
    SfntBuilder font = SfntBuilder::Minimal({SimpleGlyph()});
    font.Drop(tag);
    const ByteVector bytes = font.Bytes();
    EXPECT_EQ(ParseTrueTypeFontFile(bytes.data(), static_cast<DWORD>(bytes.size()), u"", &info), -1) << tag;
  }
}

// The two faces differ in glyph count, 2 against 3, which shows which one was parsed. "Beta" is
// just the beginning of a full name and must not match.
TEST(TrueTypeFileTest, CollectionFaceIsFoundByItsFullName) {
  SfntBuilder a = SfntBuilder::Minimal({SimpleGlyph(), SimpleGlyph()});
  a.Table("name", testing::NameTable(u"Alpha Regular"));
  SfntBuilder b = SfntBuilder::Minimal({SimpleGlyph(), SimpleGlyph(), SimpleGlyph()});
  b.Table("name", testing::NameTable(u"Beta Bold"));
  const ByteVector file = testing::Collection({a, b});
  TrueTypeFontInfo info{};
  ASSERT_EQ(ParseTrueTypeFontFile(file.data(), static_cast<DWORD>(file.size()), u"Beta Bold", &info), 0);
  EXPECT_EQ(info.fontTag, kTrueTypeCollectionTag);
  EXPECT_EQ(info.glyphCount, 3);
  ASSERT_EQ(ParseTrueTypeFontFile(file.data(), static_cast<DWORD>(file.size()), u"Alpha Regular", &info), 0);
  EXPECT_EQ(info.glyphCount, 2);
  EXPECT_EQ(ParseTrueTypeFontFile(file.data(), static_cast<DWORD>(file.size()), u"Beta", &info), -1);
}

TEST(TrueTypeFileTest, HorizontalMetricsPastTheFullEntriesTakeTheLastAdvance) {
  SfntBuilder font = SfntBuilder::Minimal({SimpleGlyph(), SimpleGlyph(), SimpleGlyph()});
  font.Table("hhea", testing::Hhea(2));
  // Two full entries, then the bearing of glyph 2.
  font.Table("hmtx", ByteVector{0, 50, 0, 1, 0, 60, 0, 2, 0xFF, 0xFE});
  const ByteVector bytes = font.Bytes();
  TrueTypeFontInfo info{};
  ASSERT_EQ(ParseTrueTypeFontFile(bytes.data(), static_cast<DWORD>(bytes.size()), u"", &info), 0);
  WORD advance = 0;
  int16_t bearing = 0;
  ASSERT_EQ(ReadHorizontalMetrics(info, 1, &advance, &bearing), 0);
  EXPECT_EQ(advance, 60);
  EXPECT_EQ(bearing, 2);
  ASSERT_EQ(ReadHorizontalMetrics(info, 2, &advance, &bearing), 0);
  EXPECT_EQ(advance, 60);
  EXPECT_EQ(bearing, -2);
  EXPECT_EQ(ReadHorizontalMetrics(info, 3, &advance, &bearing), -1);
}

// The margins are left, top, right, bottom. Top and right grow first and left and bottom catch up:
// 1500 gives 1 on each side, 2100 gives 2 at top and right. The pairs 649/650 and 1499/1500 hold
// the limits from both sides.
TEST(BoldMarginsTest, MarginsGrowWithTheSize) {
  struct Case {
    LONG s;
    BoldMargins m;
  };
  const Case cases[] = {{649, {0, 0, 0, 0, false}}, {650, {0, 1, 1, 0, true}},  {1499, {0, 1, 1, 0, true}},
                        {1500, {1, 1, 1, 1, true}}, {2100, {1, 2, 2, 1, true}}, {2500, {2, 2, 2, 2, true}},
                        {2900, {2, 3, 3, 2, true}}, {3500, {3, 3, 3, 3, true}}, {4100, {3, 4, 4, 3, true}}};
  for (const Case& c : cases) {
    const BoldMargins m = BoldMarginsForSize(c.s);
    // BoldMargins is compared as a vector of int, in which embolden counts as 0 or 1.
    EXPECT_EQ((std::vector<int>{m.left, m.top, m.right, m.bottom, m.embolden}),
              (std::vector<int>{c.m.left, c.m.top, c.m.right, c.m.bottom, c.m.embolden}))
        << c.s;
  }
}

TEST(BoldMarginsTest, EmboldeningSpreadsOnePixelOverTheMarginsBorder) {
  // One set pixel in a 1 x 1 glyph, margins 1 all round: a 3 x 3 block
  // whose border and centre are set.
  const BYTE pixel[1] = {0x80};
  // The output is 1 + 1 + 1 = 3 pixels wide and 3 high, so one byte per row; 0xE0 is three set
  // pixels. In the second case it is 2 by 2, and 0xC0 is two set pixels in each row.
  BYTE out[3] = {};
  EmboldenGlyphBitmap(pixel, 1, 1, BoldMargins{1, 1, 1, 1, true}, out);
  EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{0xE0, 0xE0, 0xE0}));
  // Margins right 1 and top 1 only: the pixel, its right neighbour, the
  // two above.
  BYTE out2[2] = {};
  EmboldenGlyphBitmap(pixel, 1, 1, BoldMargins{0, 1, 1, 0, true}, out2);
  EXPECT_EQ((std::vector<int>{out2[0], out2[1]}), (std::vector<int>{0xC0, 0xC0}));
}

}  // namespace
}  // namespace render
