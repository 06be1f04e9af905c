// The reader over hand-made jobs, written from the binding's tables: the
// job's parts, every data type in both byte orders, embedded data, and the
// errors with the offset of the byte at fault.
#include "host/pclxl_reader/pclxl_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pclxl_reader/pclxl_names.h"
#include "host/pclxl_reader/testing/pclxl_helpers.h"

namespace kphost::pclxl {
namespace {

using testing::Bytes;
using testing::FramedJob;

const std::string kPjl = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
const std::string kHeader = ") HP-PCL XL;2;1;test\n";

TEST(PclxlReaderTest, SplitsAJobIntoPjlHeaderOperatorsAndTrailer) {
  // The pieces are joined into one stream, so the grouping serves the reader of the test. The data
  // of PassThrough checks that embedded bytes are taken by their length and not scanned: an ESC
  // among them must not be treated as the end of the stream.
  const std::vector<uint8_t> job = FramedJob({
      // UnitsPerMeasure uint16_xy 600,600; Measure ubyte 0; ErrorReport 3; BeginSession
      {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41},
      // SourceType 0, DataOrg 1, OpenDataSource
      {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48},
      // Comment "abc"
      {0xC8, 0xC0, 0x03, 'a', 'b', 'c', 0xF8, 0x81, 0x47},
      // PassThrough with 5 bytes of data that hold an ESC and the start of a UEL
      {0xBF, 0xFA, 0x05, 0x00, 0x00, 0x00, 0x1B, '%', '-', '1', '2'},
      // CloseDataSource, EndSession
      {0x49, 0x42},
  });
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
  // The UEL stays at the front of the line it begins, while the CR LF of both lines is gone.
  EXPECT_EQ(read.pjlLines, (std::vector<std::string>{"\x1B%-12345X@PJL JOB", "@PJL ENTER LANGUAGE=PCLXL"}));
  EXPECT_EQ(read.header.offset, kPjl.size());
  EXPECT_EQ(read.header.size, kHeader.size());
  EXPECT_EQ(read.header.binding, ')');
  EXPECT_FALSE(read.header.bigEndian);
  EXPECT_EQ(read.header.protocolClass, "2");
  EXPECT_EQ(read.header.revision, "1");
  EXPECT_EQ(read.header.comment, "test");
  EXPECT_EQ(read.header.nulsBeforeLf, 0u);
  EXPECT_EQ(read.Names(), (std::vector<std::string>{"BeginSession", "OpenDataSource", "Comment", "PassThrough",
                                                    "CloseDataSource", "EndSession"}));
  // Operators and attributes count from the start of the job, so the expected values below add the
  // 67 bytes in front of the stream.
  const size_t stream = kPjl.size() + kHeader.size();
  const Operator& session = read.operators[0];
  // An operator's offset is that of its own tag, which follows its attributes: 5 + 2 bytes for the
  // xy pair and its id, then twice 2 + 2 for the ubyte values, which gives 15.
  EXPECT_EQ(session.offset, stream + 15);
  ASSERT_EQ(session.attributes.size(), 3u);
  EXPECT_EQ(session.attributes[0].offset, stream);
  // An attribute's offset is that of its value's tag and not of its id tag. The first value and
  // its id take 7 bytes, so the second value starts there.
  EXPECT_EQ(session.attributes[1].offset, stream + 7);
  EXPECT_EQ(session.XyOf("UnitsPerMeasure"), (Xy{600, 600}));
  EXPECT_EQ(session.Int("Measure"), 0);
  EXPECT_EQ(session.Int("ErrorReport"), 3);
  EXPECT_FALSE(session.hasData);
  EXPECT_EQ(read.First("OpenDataSource")->Int("DataOrg"), 1);
  EXPECT_EQ(read.First("Comment")->Text("CommentData"), "abc");
  const Operator* pass = read.First("PassThrough");
  // The assertion ends the test here when the operator is absent, before the pointer is used
  // below.
  ASSERT_NE(pass, nullptr);
  EXPECT_TRUE(pass->hasData);
  EXPECT_EQ(pass->dataTag, 0xFA);
  // The data begins after the operator's tag, the 0xFA tag and the 4 length bytes: 1 + 1 + 4 = 6.
  EXPECT_EQ(pass->dataOffset, pass->offset + 6);
  EXPECT_EQ(pass->data, (std::vector<uint8_t>{0x1B, '%', '-', '1', '2'}));
  EXPECT_TRUE(read.hasTrailer);
  // The trailer is located from the end of the job, which ties this line to the exact closing text
  // that FramedJob appends.
  EXPECT_EQ(read.trailerOffset, job.size() - std::string("\x1B%-12345X@PJL EOJ\n").size());
  EXPECT_EQ(read.trailerLines, (std::vector<std::string>{"\x1B%-12345X@PJL EOJ"}));
}

// An XML job ticket in front of the PJL is kept apart from the PJL lines,
// byte for byte; only a "<?xml" that starts the job and ends at a UEL before
// the stream header is one.
TEST(PclxlReaderTest, KeepsAJobTicketApart) {
  // The ticket has CR LF pairs and a tab inside and no line end before the UEL, so splitting it
  // into lines or trimming it would change the bytes compared below.
  const std::string ticket = "<?xml version=\"1.0\"?>\r\n<qpif>\r\n\t<a syntax=\"x\">1</a>\r\n</qpif>";
  const std::vector<uint8_t> framed = FramedJob({{0x41, 0x42}});
  std::vector<uint8_t> job = Bytes({ticket});
  job.insert(job.end(), framed.begin(), framed.end());
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
  EXPECT_EQ(read.ticket, ticket);
  EXPECT_EQ(read.pjlLines, (std::vector<std::string>{"\x1B%-12345X@PJL JOB", "@PJL ENTER LANGUAGE=PCLXL"}));
  // The ticket's bytes count in the offsets as well, although they are stored apart from the PJL
  // lines.
  EXPECT_EQ(read.header.offset, ticket.size() + kPjl.size());
  EXPECT_EQ(read.Names(), (std::vector<std::string>{"BeginSession", "EndSession"}));

  // Without a UEL before the stream header the lines stay PJL lines (the
  // trailer's UEL after the stream ends no ticket).
  const std::vector<uint8_t> bare = Bytes({"<?xml?>\n", kHeader, std::string{0x41, 0x42}, "\x1B%-12345X@PJL EOJ\n"});
  // The same Job is filled again, still holding the ticket of the first read. The empty ticket
  // expected next therefore also shows that a new read starts from a cleared result.
  ASSERT_TRUE(ReadJob(bare, read, error)) << error.Text();
  EXPECT_EQ(read.ticket, "");
  EXPECT_EQ(read.pjlLines, std::vector<std::string>{"<?xml?>"});
  // A job that starts otherwise has none.
  ASSERT_TRUE(ReadJob(framed, read, error)) << error.Text();
  EXPECT_EQ(read.ticket, "");
}

// Where the stream header is, and the forms of its line that are read.
TEST(PclxlReaderTest, FindsTheStreamHeaderInItsForms) {
  struct Case {
    const char* what;
    std::vector<uint8_t> job;
    std::vector<std::string> pjl;
    // Counted from the start of the job, which is the length of whatever stands before the binding
    // character: 9 for a bare UEL, 28 for a 27-character PJL line and its LF.
    size_t headerOffset;
    char binding;
    std::string protocolClass, revision, comment;
    size_t nuls;
    bool trailer;
    // Defaulted so that just the row with a CR LF header line has to spell it out.
    bool cr = false;
  };
  // The rows also cover the ends of a job: a stream that stops with the job and has no trailer, a
  // trailer that is a bare UEL without LF, and a header followed by no operator, which still reads
  // successfully. In the last row the comment keeps its own semicolons, since just the first three
  // separate fields.
  const Case cases[] = {
      {"a UEL and the header on one line, no PJL",
       Bytes({"\x1B%-12345X", ") HP-PCL XL;2;0;c\n", {0x41}}),
       {"\x1B%-12345X"},
       9,
       ')',
       "2",
       "0",
       "c",
       0,
       false},
      {"no UEL and no PJL at all", Bytes({"( HP-PCL XL;3;0;\n", {0x42}}), {}, 0, '(', "3", "0", "", 0, false},
      {"a NUL before the LF, as Ghostscript writes",
       Bytes({"@PJL ENTER LANGUAGE = PCLXL\n", ") HP-PCL XL;1;1;Comment x", {0x00}, "\n", {0x41}, "\x1B%-12345X"}),
       {"@PJL ENTER LANGUAGE = PCLXL"},
       28,
       ')',
       "1",
       "1",
       "Comment x",
       1,
       true},
      {"no comment and CR LF",
       Bytes({"@PJL ENTER LANGUAGE=PCLXL\r\n", ") HP-PCL XL;3;0\r\n"}),
       {"@PJL ENTER LANGUAGE=PCLXL"},
       27,
       ')',
       "3",
       "0",
       "",
       0,
       false,
       true},
      {"a comment with semicolons, LF-only PJL lines",
       Bytes({"@PJL A\n@PJL B\n", ") HP-PCL XL;2;1;a;b;c\n"}),
       {"@PJL A", "@PJL B"},
       14,
       ')',
       "2",
       "1",
       "a;b;c",
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    ReadError error;
    // A failed assertion leaves the whole test, so the rows after it are not tried; the trace
    // above names the row that stopped it.
    ASSERT_TRUE(ReadJob(c.job, job, error)) << error.Text();
    EXPECT_EQ(job.pjlLines, c.pjl);
    EXPECT_EQ(job.header.offset, c.headerOffset);
    EXPECT_EQ(job.header.binding, c.binding);
    // The byte order follows from the binding character alone, so it needs no column in the table.
    EXPECT_EQ(job.header.bigEndian, c.binding == '(');
    EXPECT_EQ(job.header.protocolClass, c.protocolClass);
    EXPECT_EQ(job.header.revision, c.revision);
    EXPECT_EQ(job.header.comment, c.comment);
    EXPECT_EQ(job.header.nulsBeforeLf, c.nuls);
    EXPECT_EQ(job.header.crBeforeLf, c.cr);
    EXPECT_EQ(job.hasTrailer, c.trailer);
  }
}

// Every data type as the value of PageCopies (0x31) on EndPage (0x44), in
// both byte orders.
TEST(PclxlReaderTest, ReadsEveryDataTypeInBothByteOrders) {
  // Both encodings of a row must decode to the same elements. Rows of single-byte elements with a
  // ubyte length have identical encodings, as there is nothing to swap, but a uint16 array length
  // is swapped even when the elements are bytes.
  struct Case {
    std::vector<uint8_t> low;   // low byte first
    std::vector<uint8_t> high;  // high byte first
    const char* type;
    Shape shape;
    // Doubles can be compared exactly here because the integers and the chosen reals, such as 1.5
    // and -2.5, have exact binary forms.
    std::vector<double> elements;
  };
  // The values are picked to expose a wrong width, order or sign: 34 12 must give 0x1234 and not
  // 0x3412, FE FF as sint16 must give -2 and not 65534, and four FF bytes as uint32 must give
  // 4294967295 and not -1. The xy and box rows use unequal elements where possible to catch a
  // swapped order.
  const Case cases[] = {
      {{0xC0, 0x05}, {0xC0, 0x05}, "ubyte", Shape::Scalar, {5}},
      {{0xC1, 0x34, 0x12}, {0xC1, 0x12, 0x34}, "uint16", Shape::Scalar, {0x1234}},
      {{0xC2, 0x78, 0x56, 0x34, 0x12}, {0xC2, 0x12, 0x34, 0x56, 0x78}, "uint32", Shape::Scalar, {0x12345678}},
      {{0xC2, 0xFF, 0xFF, 0xFF, 0xFF}, {0xC2, 0xFF, 0xFF, 0xFF, 0xFF}, "uint32", Shape::Scalar, {4294967295.0}},
      {{0xC3, 0xFE, 0xFF}, {0xC3, 0xFF, 0xFE}, "sint16", Shape::Scalar, {-2}},
      {{0xC4, 0xFE, 0xFF, 0xFF, 0xFF}, {0xC4, 0xFF, 0xFF, 0xFF, 0xFE}, "sint32", Shape::Scalar, {-2}},
      // 1.5 is 0x3FC00000
      {{0xC5, 0x00, 0x00, 0xC0, 0x3F}, {0xC5, 0x3F, 0xC0, 0x00, 0x00}, "real32", Shape::Scalar, {1.5}},
      {{0xC8, 0xC0, 0x02, 0x01, 0xFF}, {0xC8, 0xC0, 0x02, 0x01, 0xFF}, "ubyte_array", Shape::Array, {1, 255}},
      {{0xC8, 0xC0, 0x00}, {0xC8, 0xC0, 0x00}, "ubyte_array", Shape::Array, {}},
      // A uint16 length of 2.
      {{0xC8, 0xC1, 0x02, 0x00, 0x07, 0x08}, {0xC8, 0xC1, 0x00, 0x02, 0x07, 0x08}, "ubyte_array", Shape::Array, {7, 8}},
      {{0xC9, 0xC0, 0x02, 0x01, 0x00, 0x00, 0x01},
       {0xC9, 0xC0, 0x02, 0x00, 0x01, 0x01, 0x00},
       "uint16_array",
       Shape::Array,
       {1, 256}},
      {{0xCA, 0xC0, 0x01, 0x01, 0x00, 0x00, 0x00},
       {0xCA, 0xC0, 0x01, 0x00, 0x00, 0x00, 0x01},
       "uint32_array",
       Shape::Array,
       {1}},
      {{0xCB, 0xC1, 0x02, 0x00, 0xFF, 0xFF, 0x02, 0x00},
       {0xCB, 0xC1, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x02},
       "sint16_array",
       Shape::Array,
       {-1, 2}},
      {{0xCC, 0xC0, 0x01, 0xFF, 0xFF, 0xFF, 0x7F},
       {0xCC, 0xC0, 0x01, 0x7F, 0xFF, 0xFF, 0xFF},
       "sint32_array",
       Shape::Array,
       {2147483647.0}},
      // -1.0 is 0xBF800000
      {{0xCD, 0xC0, 0x01, 0x00, 0x00, 0x80, 0xBF},
       {0xCD, 0xC0, 0x01, 0xBF, 0x80, 0x00, 0x00},
       "real32_array",
       Shape::Array,
       {-1.0}},
      {{0xD0, 0x01, 0x02}, {0xD0, 0x01, 0x02}, "ubyte_xy", Shape::Xy, {1, 2}},
      {{0xD1, 0x00, 0x01, 0x02, 0x00}, {0xD1, 0x01, 0x00, 0x00, 0x02}, "uint16_xy", Shape::Xy, {256, 2}},
      {{0xD2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},
       {0xD2, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00},
       "uint32_xy",
       Shape::Xy,
       {1, 65536}},
      {{0xD3, 0xFF, 0xFF, 0x00, 0x80}, {0xD3, 0xFF, 0xFF, 0x80, 0x00}, "sint16_xy", Shape::Xy, {-1, -32768}},
      {{0xD4, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00},
       {0xD4, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02},
       "sint32_xy",
       Shape::Xy,
       {-1, 2}},
      // -2.5 is 0xC0200000
      {{0xD5, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0xC0},
       {0xD5, 0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00},
       "real32_xy",
       Shape::Xy,
       {1.5, -2.5}},
      {{0xE0, 0x00, 0x00, 0xFF, 0xFF}, {0xE0, 0x00, 0x00, 0xFF, 0xFF}, "ubyte_box", Shape::Box, {0, 0, 255, 255}},
      {{0xE1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x00},
       {0xE1, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0A},
       "uint16_box",
       Shape::Box,
       {0, 0, 256, 10}},
      {{0xE2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0},
       {0xE2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4},
       "uint32_box",
       Shape::Box,
       {1, 2, 3, 4}},
      {{0xE3, 0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00},
       {0xE3, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x0A},
       "sint16_box",
       Shape::Box,
       {-1, 0, 10, 10}},
      {{0xE4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0},
       {0xE4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 3, 0, 0, 0, 4},
       "sint32_box",
       Shape::Box,
       {-1, -2, 3, 4}},
      // 0.5 is 0x3F000000
      {{0xE5, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F},
       {0xE5, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0x80, 0, 0},
       "real32_box",
       Shape::Box,
       {0.5, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    for (const bool high : {false, true}) {
      SCOPED_TRACE(std::string(c.type) + (high ? " high byte first" : " low byte first"));
      // attr_ubyte 0x31, then the same id as attr_uint16 (F9 + 2 bytes in
      // the stream's order) on a second value.
      const std::vector<uint8_t> value = high ? c.high : c.low;
      // The attribute id in the 0xF9 form is swapped with the stream too, so it differs between
      // the two orders. Its two forms are wrapped in Piece because a conditional expression cannot
      // choose between bare brace lists.
      const std::vector<uint8_t> job =
          Bytes({high ? "( HP-PCL XL;2;1;\n" : ") HP-PCL XL;2;1;\n",
                 value,
                 {0xF8, 0x31, 0x44},
                 value,
                 high ? testing::Piece({0xF9, 0x00, 0x31}) : testing::Piece({0xF9, 0x31, 0x00}),
                 {0x44}});
      Job read;
      ReadError error;
      ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
      // This count guards the indexing of both operators after the loop.
      ASSERT_EQ(read.operators.size(), 2u);
      for (const Operator& op : read.operators) {
        // One attribute on the second operator also shows that the attribute list starts afresh
        // after an operator.
        ASSERT_EQ(op.attributes.size(), 1u);
        const Attribute& a = op.attributes[0];
        EXPECT_EQ(a.id, 0x31);
        EXPECT_STREQ(a.name, "PageCopies");
        EXPECT_STREQ(a.value.TypeName(), c.type);
        EXPECT_EQ(a.value.shape, c.shape);
        EXPECT_EQ(a.value.elements, c.elements);
      }
      EXPECT_EQ(read.operators[0].attributes[0].idTag, 0xF8);
      EXPECT_EQ(read.operators[1].attributes[0].idTag, 0xF9);
      // From the first operator it is 1 byte for its tag, then the value, then 3 bytes for 0xF9
      // and its id. For the ubyte row the 17-byte header line puts the operators at 21 and 27,
      // which is 21 + 1 + 2 + 3.
      EXPECT_EQ(read.operators[1].offset, read.operators[0].offset + 1 + value.size() + 3);
    }
  }
}

TEST(PclxlReaderTest, TypedReadsAnswerOnlyForTheirShape) {
  // The five pieces form one operator: values and ids gather until the tag 0xA0 at the end of the
  // last piece, so the attributes have the indices 0 to 4 in the order written.
  const std::vector<uint8_t> job = FramedJob({
      // BoundingBox sint16_box, Point real32_xy, PenWidth real32, TextData
      // uint16_array "Hi", NumberOfPoints uint16, Rectangle
      {0xE3, 0xFF, 0xFF, 0x02, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0xF8, 0x42},
      {0xD5, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0xF8, 0x4C},
      {0xC5, 0x00, 0x00, 0xC0, 0x3F, 0xF8, 0x4B},
      {0xC9, 0xC0, 0x02, 'H', 0x00, 'i', 0x00, 0xF8, 0xAB},
      {0xC1, 0x00, 0x01, 0xF8, 0x4D, 0xA0},
  });
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
  const Operator& op = read.operators.at(0);
  EXPECT_STREQ(op.name, "Rectangle");
  EXPECT_EQ(op.BoxOf("BoundingBox"), (Box{-1, 2, 10, 11}));
  EXPECT_EQ(op.XyOf("Point"), (Xy{1.5, -2.5}));
  EXPECT_EQ(op.Real("PenWidth"), 1.5);
  EXPECT_EQ(op.Int("PenWidth"), std::nullopt);  // a real is no integer
  // The bytes 00 01 are low byte first, hence 256; read the other way they would give 1.
  EXPECT_EQ(op.Int("NumberOfPoints"), 256);
  // Real takes an integer scalar as well, while Int refuses a real. The typed reads are not
  // symmetric in this.
  EXPECT_EQ(op.Real("NumberOfPoints"), 256.0);
  // The array holds uint16 elements, and 'H' 00 is the element 0x48. Text gives one byte for each
  // such element, not the two bytes of its encoding.
  EXPECT_EQ(op.Text("TextData"), "Hi");
  EXPECT_EQ(op.Array("TextData"), (std::vector<double>{'H', 'i'}));
  // From here on the reads ask for a wrong shape or a missing attribute. Both answer with nothing,
  // so a caller who must tell them apart needs Has.
  EXPECT_EQ(op.XyOf("BoundingBox"), std::nullopt);
  EXPECT_EQ(op.BoxOf("Point"), std::nullopt);
  EXPECT_EQ(op.Int("TextData"), std::nullopt);
  EXPECT_EQ(op.Int("ColorSpace"), std::nullopt);
  EXPECT_FALSE(op.Has("ColorSpace"));
  // Format is called with the id of the attribute the value belongs to; the index is its place in
  // the stream, so TextData is 3.
  EXPECT_EQ(op.attributes[3].value.Format(0xAB), "\"Hi\"");
  EXPECT_EQ(op.attributes[0].value.Format(0x42), "-1,2,10,11");
  EXPECT_EQ(op.attributes[2].value.Format(0x4B), "1.5");
}

TEST(PclxlReaderTest, EmbeddedDataOfBothLengthFormsAndWhiteSpaceBetweenTokens) {
  // The filler bytes stand in three different gaps: a space between value and attribute id, an LF
  // between id and operator, and a NUL between operator and data length. The zero byte after 0x41
  // is no filler but the high byte of the uint16 value.
  const std::vector<uint8_t> job = FramedJob({
      // ReadChar with dataLengthByte 3; white space (SP, LF, NUL) between
      // tokens and before the data length.
      {0xC1, 0x41, 0x00, 0x20, 0xF8, 0xA2, 0x0A, 0x53, 0x00, 0xFB, 0x03, 0x01, 0x02, 0x03},
      // ReadImage with dataLength 0, then EndImage
      {0xB1, 0xFA, 0x00, 0x00, 0x00, 0x00, 0xB2},
  });
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
  ASSERT_EQ(read.Names(), (std::vector<std::string>{"ReadChar", "ReadImage", "EndImage"}));
  EXPECT_EQ(read.operators[0].Int("CharCode"), 0x41);
  EXPECT_EQ(read.operators[0].dataTag, 0xFB);
  // The data starts right after the one length byte, where white space is no longer skipped.
  EXPECT_EQ(read.operators[0].data, (std::vector<uint8_t>{1, 2, 3}));
  // A length of 0 still counts as embedded data. hasData is what separates this case from an
  // operator without data, since the vector is empty in both.
  EXPECT_TRUE(read.operators[1].hasData);
  EXPECT_TRUE(read.operators[1].data.empty());
  EXPECT_FALSE(read.operators[2].hasData);
}

// Malformed streams: the error names the byte at fault, counted from the
// start of the job.
TEST(PclxlReaderTest, RefusesMalformedStreamsAtTheByteAtFault) {
  struct Case {
    std::vector<uint8_t> stream;
    // It may equal the stream's length when something is expected but the bytes have ended: C0 01
    // alone gives 2, one past its last byte.
    size_t offset;  // from the start of the stream
    // A part of the message, enough to tell which check refused the stream.
    const char* says;
  };
  // The offset follows the kind of error. A bad attribute id is reported at its 0xF8 or 0xF9 tag,
  // not at the id byte. A value that is too long is reported at its first element byte, so C8 C0
  // 06 gives 3. Embedded data that is too long is reported at its 0xFA tag, but a cut length field
  // at the byte after that tag. A value without an id is reported at the value and not at the
  // operator that reveals it.
  const Case cases[] = {
      {{0xC0, 0x01, 0xF8, 0x31, 0x45}, 4, "unknown tag 0x45"},
      {{0x41, 0x30}, 1, "unknown tag 0x30"},
      {{0xC0, 0x01, 0xF8, 0x2E, 0x44}, 2, "unknown attribute id 0x2e"},
      {{0xC0, 0x01, 0xF9, 0x00, 0x01, 0x44}, 2, "unknown attribute id 0x100"},
      {{0xC6, 0x01, 0xF8, 0x31, 0x44}, 0, "unknown data type tag 0xc6"},
      {{0xD7, 0x01, 0xF8, 0x31, 0x44}, 0, "unknown data type tag 0xd7"},
      {{0xC8, 0xC0, 0x06, 0x01, 0x02, 0xF8, 0x81, 0x47}, 3, "ubyte_array value of 6 bytes runs past the end"},
      {{0xC9, 0xC1, 0x02, 0x00, 0x01, 0x00, 0x02}, 4, "runs past the end"},
      {{0xC8, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x41}, 1, "array length of type 0xc2"},
      {{0xC8}, 1, "array length of 1 bytes runs past the end"},
      {{0xBF, 0xFA, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02}, 1, "embedded data of 16 bytes"},
      {{0xBF, 0xFA, 0x10, 0x00}, 2, "data length of 4 bytes runs past the end"},
      {{0xBF, 0xFB}, 2, "data length of 1 bytes runs past the end"},
      {{0xC0, 0x01, 0xC0, 0x02, 0xF8, 0x31, 0x44}, 2, "a value follows a value"},
      {{0xF8, 0x31, 0x44}, 0, "an attribute id without a value"},
      {{0xC0, 0x01, 0xF8, 0x31}, 4, "ends inside an operator's attribute list"},
      {{0xC0, 0x01}, 2, "ends inside an operator's attribute list"},
      {{0xC0, 0x01, 0xF8}, 3, "attribute id of 1 bytes runs past the end"},
      {{0xC0, 0x01, 0xF8, 0x31, 0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'}, 4, "UEL"},
      {{0x41, 0x1B, 'E'}, 1, "ESC that does not begin a UEL"},
      {{0xFA, 0x01, 0x00, 0x00, 0x00, 0x00}, 0, "embedded data without an operator"},
      {{0xC0, 0x01, 0x44}, 0, "a value without an attribute id before operator EndPage"},
      {{0xC1, 0x01}, 1, "runs past the end"},
      {{0xC5, 0x00, 0x00, 0x80}, 1, "real32 value of 4 bytes runs past the end"},
  };
  // No trailer is added, so the job ends with the row's bytes. Otherwise a cut value could take
  // its missing bytes from the trailer and the error would be a different one.
  const std::vector<uint8_t> prefix = Bytes({kPjl, kHeader});
  for (const Case& c : cases) {
    const std::vector<uint8_t> job = Bytes({prefix, c.stream});
    Job read;
    ReadError error;
    // Expectations rather than assertions, so one wrong row does not hide the others.
    EXPECT_FALSE(ReadJob(job, read, error)) << c.says;
    EXPECT_EQ(error.offset, prefix.size() + c.offset) << c.says << ": " << error.Text();
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.Text();
  }
}

TEST(PclxlReaderTest, RefusesJobsWithoutAReadableStreamHeader) {
  struct Case {
    std::vector<uint8_t> job;
    // Counted from the start of the job, unlike the table of malformed streams, because there is
    // no stream to count from.
    size_t offset;
    const char* says;
  };
  // When no header line is found the offset is the job's length: 27 for the job of PJL lines and
  // 20 for the one with the longer name. When a header line is found but refused, it is the start
  // of that line, such as 5 after "@PJL" and its LF. In the row with two CRs one belongs to the
  // line end and the other stays in the revision, which is then no number.
  const Case cases[] = {
      {Bytes({"@PJL JOB\n", "' HP-PCL XL;2;1;ascii\n", "BeginSession"}), 9, "ASCII binding"},
      {Bytes({"\x1B%-12345X@PJL JOB\n@PJL EOJ\n"}), 27, "no PCL XL stream header"},
      {Bytes({"@PJL\n) HP-PCL XL;2;1;no line end"}), 5, "no LF"},
      {Bytes({") HP-PCL XL;x;1;c\n"}), 0, "not numbers"},
      {Bytes({") HP-PCL XL;2;;c\n"}), 0, "not numbers"},
      {Bytes({") HP-PCL XL;2;1\r\r\n"}), 0, "not numbers"},
      {Bytes({") HP-PCL XL;2\n"}), 0, "lacks its class and revision"},
      // The name must be exact, so a stream header is not taken from text.
      {Bytes({") HP-PCL XLX;2;1;c\n", {0x41}}), 20, "no PCL XL stream header"},
      {Bytes({}), 0, "no PCL XL stream header"},
  };
  for (const Case& c : cases) {
    Job read;
    ReadError error;
    EXPECT_FALSE(ReadJob(c.job, read, error)) << c.says;
    EXPECT_EQ(error.offset, c.offset) << error.Text();
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.Text();
  }
}

TEST(PclxlReaderTest, FindsOperatorsByEitherNameOfTheirTag) {
  // TxMode eTransparent, SetPatternTxMode; PushGS; TxMode eOpaque,
  // SetPatternTxMode
  const std::vector<uint8_t> job = FramedJob({{0xC0, 0x01, 0xF8, 0x2D, 0x78, 0x61, 0xC0, 0x00, 0xF8, 0x2D, 0x78}});
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
  // The tag 0x78 has two names, and a search by either must find the same operators, whichever of
  // them the reader stores as the operator's name.
  EXPECT_EQ(read.Count("SetPatternTxMode"), 2u);
  EXPECT_EQ(read.Count("SetPaintTxMode"), 2u);
  // The search starts at index 1, the PushGS, and so passes over the match at 0 and finds the one
  // at 2.
  EXPECT_EQ(read.IndexOf("SetPaintTxMode", 1), 2u);
  EXPECT_EQ(read.First("SetPaintTxMode", 1)->Int("TxMode"), 0);
  // The result points into the job's own operator list and is no copy, so it is valid while that
  // list is unchanged.
  EXPECT_EQ(read.First("PushGS"), &read.operators[1]);
  EXPECT_EQ(read.First("PopGS"), nullptr);
  // An unknown name is treated like one that does not occur: the index is the size of the list and
  // the count is 0, with no error.
  EXPECT_EQ(read.IndexOf("NoSuchOperator"), read.operators.size());
  EXPECT_EQ(read.Count("NoSuchOperator"), 0u);
}

TEST(PclxlReaderTest, PagesRunFromBeginPageToEndPage) {
  // BeginSession; BeginPage, NewPath, EndPage; PushGS; BeginPage, PopGS
  // (the page not ended)
  const std::vector<uint8_t> job = FramedJob({{0x41, 0x43, 0x85, 0x44, 0x61, 0x43, 0x60}});
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(job, read, error)) << error.Text();
  const std::vector<std::vector<const Operator*>> pages = read.Pages();
  ASSERT_EQ(pages.size(), 2u);
  // BeginPage and EndPage belong to their page. BeginSession at index 0 and PushGS at index 4
  // stand outside both pages and appear in neither.
  EXPECT_EQ(pages[0], (std::vector<const Operator*>{&read.operators[1], &read.operators[2], &read.operators[3]}));
  EXPECT_EQ(pages[1], (std::vector<const Operator*>{&read.operators[5], &read.operators[6]}));
}

TEST(PclxlReaderTest, AnErrorTextCarriesTheOffsetInHexAndDecimal) {
  // 0x1a2 is 256 + 160 + 2 = 418.
  EXPECT_EQ((ReadError{0x1a2, "x"}).Text(), "offset 0x1a2 (418): x");
}

TEST(PclxlReaderTest, ReadJobFileReadsAFileAndRefusesAMissingOne) {
  Job read;
  ReadError error;
  EXPECT_FALSE(ReadJobFile("/nonexistent/kp-pclxl-reader/job.prn", read, error));
  // The text separates a file that could not be opened from one that was read but holds no stream
  // header.
  EXPECT_NE(error.message.find("cannot open"), std::string::npos);
}

// The fax records a destination page carries between its operators, in
// bytes written out by hand from their layout: big-endian in a stream of
// either binding.
const std::vector<uint8_t> kTextRecordHeader = {'A', 'R', 'A', 'K', 0x02, 'A', 'L', 0x01, 0x00, 0x00,
                                                0x00, 0x0D, 'A', 'M', 0x02, 0x04, 0x00, 0x00, 0x00};
// 1.0f, 50.0f, 2.5f, -83.333336f and 0 as big-endian floats.
const std::vector<uint8_t> kOne = {0x3F, 0x80, 0x00, 0x00};
// 0x42480000 has the exponent 132 - 127 = 5 and the fraction 1.5625, and 32 * 1.5625 = 50.
const std::vector<uint8_t> kFifty = {0x42, 0x48, 0x00, 0x00};
const std::vector<uint8_t> kTwoAndAHalf = {0x40, 0x20, 0x00, 0x00};
// The nearest single-precision value to -83.3333: the exponent is 6 and the fraction about
// 1.30208, and 64 * 1.30208 is about 83.333. The test must compare it with a float literal, as the
// double would differ.
const std::vector<uint8_t> kMinus83 = {0xC2, 0xA6, 0xAA, 0xAB};
const std::vector<uint8_t> kZero = {0x00, 0x00, 0x00, 0x00};

TEST(PclxlReaderTest, ReadsTheFaxRecordsOfADestinationPage) {
  // The stream is low byte first while the numbers in the records are high byte first, so this
  // checks that the records do not follow the binding. The text record carries no total length; it
  // ends where "Eg" follows instead of another 'D' element.
  const std::vector<uint8_t> page = FramedJob({
      {0xC0, 0x00, 0xF8, 0x28, 0x43},  // Orientation 0, BeginPage
      kTextRecordHeader,
      {'D', 'A', 0x00, 0x03},
      {'D', 'b'}, kFifty, kZero, kZero, kMinus83, kZero, kZero,
      {'D', 'd'}, kTwoAndAHalf, kFifty, {0x02, 0x00, 0x02}, kFifty, kFifty, {0x00, 0x02, 'O', 'K'},
      {'E', 'g', 0x00, 0x03, 'd', 'o', 'c'}, kOne, kZero, kZero, kOne, kZero, kZero, {0x00},
      {0x44},  // EndPage
      {0x61},  // PushGS after the page: no record
  });
  Job read;
  ReadError error;
  ASSERT_TRUE(ReadJob(page, read, error)) << error.Text();
  // The records leave no operators behind, although their first bytes, such as 'A' = 0x41, are
  // operator tags too.
  EXPECT_EQ(read.Names(), (std::vector<std::string>{"BeginPage", "EndPage", "PushGS"}));
  ASSERT_EQ(read.faxRecords.size(), 2u);
  const FaxRecord& text = read.faxRecords[0];
  EXPECT_EQ(text.kind, FaxRecord::Kind::Text);
  EXPECT_EQ(text.offset, read.operators[0].offset + 1);
  // The header, the font selection (2 + 2), the matrix (2 + 24), then the text: its tag and kind,
  // x and y, the 02 with the count, two advances, and the length with "OK". The sum is 74.
  EXPECT_EQ(text.size, 19u + 4 + 26 + 2 + 8 + 3 + 8 + 4);
  // One operator was read before the record, so this is the index of EndPage, the operator that
  // follows it.
  EXPECT_EQ(text.beforeOperator, 1u);
  ASSERT_EQ(text.elements.size(), 3u);
  EXPECT_EQ(text.elements[0].kind, 'A');
  // The bytes 00 03 give 3 when read high byte first; in the stream's own order they would give
  // 768.
  EXPECT_EQ(text.elements[0].fontValue, 3);
  EXPECT_EQ(text.elements[1].kind, 'b');
  EXPECT_EQ(text.elements[1].matrix, (std::vector<float>{50, 0, 0, -83.333336f, 0, 0}));
  EXPECT_EQ(text.elements[2].kind, 'd');
  EXPECT_EQ(text.elements[2].x, 2.5f);
  EXPECT_EQ(text.elements[2].y, 50.0f);
  EXPECT_EQ(text.elements[2].advances, (std::vector<float>{50, 50}));
  EXPECT_EQ(text.elements[2].text, "OK");
  const FaxRecord& name = read.faxRecords[1];
  EXPECT_EQ(name.kind, FaxRecord::Kind::DocumentName);
  // The fixed part is 2 for "Eg", 2 for the length, 24 for the six floats and 1 for the end byte;
  // the name adds 3.
  EXPECT_EQ(name.size, 29u + 3);
  EXPECT_EQ(name.name, "doc");
  EXPECT_EQ(name.matrix, (std::vector<float>{1, 0, 0, 1, 0, 0}));
  const auto pages = read.PageFaxRecords();
  ASSERT_EQ(pages.size(), 1u);
  // The pages hold pointers to the records stored in the job, so the comparison is one of
  // addresses.
  EXPECT_EQ(pages[0], (std::vector<const FaxRecord*>{&text, &name}));
}

TEST(PclxlReaderTest, RefusesFaxRecordsThatAreCutOrMalformed) {
  const size_t stream = kPjl.size() + kHeader.size();
  const struct {
    const char* what;
    std::vector<uint8_t> record;
    // The start of the item that is cut or wrong, not the end of the bytes. The 19 header bytes
    // and a tag and kind make 21; x and y bring it to 29, the 02 and the count to 32, and the text
    // length, with no advances, to 34.
    size_t fault;  // from the record's first byte
  } kCases[] = {
      {"a font selection without its value", Bytes({kTextRecordHeader, {'D', 'A', 0x00}}), 21},
      {"a matrix of five floats", Bytes({kTextRecordHeader, {'D', 'b'}, kOne, kOne, kOne, kOne, kOne}), 21},
      {"a text without its 02 byte", Bytes({kTextRecordHeader, {'D', 'd'}, kOne, kOne, {0x03, 0x00, 0x00, 0x00, 0x00}}),
       29},
      {"more advances than the bytes hold", Bytes({kTextRecordHeader, {'D', 'd'}, kOne, kOne, {0x02, 0x00, 0x09}, kOne}),
       32},
      {"a text longer than the bytes", Bytes({kTextRecordHeader, {'D', 'd'}, kOne, kOne, {0x02, 0x00, 0x00, 0x00, 0x05, 'a'}}),
       34},
      {"a name record without its end byte", Bytes({{'E', 'g', 0x00, 0x01, 'x'}, kOne, kZero, kZero, kOne, kZero, kZero,
                                                    {0x01}}),
       29},
      {"a name longer than the bytes", Bytes({{'E', 'g', 0x01, 0x00, 'x'}}), 4},
  };
  for (const auto& c : kCases) {
    // Without its end (the trailer's UEL is part of the record's bytes
    // otherwise): the record is the last thing of the job.
    std::vector<uint8_t> job = Bytes({kPjl, kHeader, {0xC0, 0x00, 0xF8, 0x28, 0x43}});
    // The record follows the 5 bytes of Orientation and BeginPage, which puts it inside a page.
    job.insert(job.end(), c.record.begin(), c.record.end());
    Job read;
    ReadError error;
    EXPECT_FALSE(ReadJob(job, read, error)) << c.what;
    // Those 5 bytes come on top of the 67 before the stream, so the cut font selection is reported
    // at 67 + 5 + 21 = 93.
    EXPECT_EQ(error.offset, stream + 5 + c.fault) << c.what << ": " << error.Text();
  }
}

// A header that differs in one byte is no record: its first byte is read
// as the operator it is.
TEST(PclxlReaderTest, ATextRecordNeedsItsWholeHeader) {
  std::vector<uint8_t> header = kTextRecordHeader;
  // Index 11 is the byte 0x0D of the header. The first 11 bytes still match, so a check of the
  // opening letters alone would accept this header.
  header[11] = 0x0E;
  const std::vector<uint8_t> job = FramedJob({{0xC0, 0x00, 0xF8, 0x28, 0x43}, header});
  Job read;
  ReadError error;
  EXPECT_FALSE(ReadJob(job, read, error));
  EXPECT_TRUE(read.faxRecords.empty());
  // Operators read before the error stay in the job: BeginPage, then the 'A' of the header, which
  // is 0x41.
  ASSERT_GE(read.operators.size(), 2u);
  EXPECT_STREQ(read.operators[1].name, "BeginSession");
}

// Names of the whole protocol, not only of what the plug-in writes: a few
// that Ghostscript writes and the plug-in does not, and ids that are none.
TEST(PclxlNamesTest, NamesTheProtocolsTagsAndRefusesOthers) {
  EXPECT_STREQ(AttributeName(0x31), "PageCopies");
  EXPECT_STREQ(AttributeName(0x34), "SimplexPageMode");
  EXPECT_STREQ(OperatorName(0x91), "ArcPath");
  EXPECT_STREQ(OperatorName(0x67), "SetClipIntersect");
  EXPECT_STREQ(DataTypeName(0xE5), "real32_box");
  EXPECT_EQ(AttributeName(0x2E), nullptr);
  // The id must be looked up in its full 16 bits: cut to its low byte, 0x131 would be 0x31 and
  // give PageCopies.
  EXPECT_EQ(AttributeName(0x131), nullptr);
  EXPECT_EQ(OperatorName(0x45), nullptr);
  // 0xC0 is a data type tag, so it is known to the protocol but is no operator. The three lookups
  // keep their tags apart.
  EXPECT_EQ(OperatorName(0xC0), nullptr);
  EXPECT_EQ(DataTypeName(0xC6), nullptr);
  EXPECT_EQ(OperatorByName("ReadImage"), 0xB1);
  EXPECT_EQ(OperatorByName("SetPatternTxMode"), 0x78);
  EXPECT_EQ(OperatorByName("SetPaintTxMode"), 0x78);
  // The lookup by name respects case.
  EXPECT_EQ(OperatorByName("readimage"), std::nullopt);
  EXPECT_EQ(AttributeByName("CompressMode"), 0x65);
  EXPECT_EQ(AttributeByName("Nope"), std::nullopt);
  EXPECT_STREQ(EnumerationName(0x65, 3), "eDeltaRowCompression");
  EXPECT_STREQ(EnumerationName(0x03, 6), "eSRGB");
  // Enumeration values may have gaps: for attribute 0x03 the value 6 has a name and 3 has none, so
  // a null result does not mean that the attribute is no enumeration.
  EXPECT_EQ(EnumerationName(0x03, 3), nullptr);
  EXPECT_EQ(EnumerationName(0x6C, 0), nullptr);  // SourceWidth is no enumeration
}

}  // namespace
}  // namespace kphost::pclxl
