/*
 * Tests the export of a favorite to a profile-style file and its way back. The fixture provides a
 * printer and a data manager, and CFavoriteINIFileInfo gets that data manager with a path to
 * write, check or read. Results are compared as raw UTF-16 bytes, as sections seen by the
 * platform's profile functions, and as the entry read back. Files made by hand supply input the
 * writer would not produce, and a Python script acts as a second reader.
 */
#include "ui/favorites/favorite_ini_file_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compat/testing/peers.h"
#include "compat/testing/source_tree.h"
#include "compat/testing/spooler.h"
#include "framework/platform/printer_data.h"
#include "ui/testing/favorites_fixture.h"

namespace sheetui {
namespace {

constexpr char16_t kFile[] = u"C:\\fav\\mine.qvn";
const std::filesystem::path kReaderScript = "ui/favorites/testdata/read_export_file.py";

// UTF-16LE with its byte-order mark, as the writer makes the file.
std::string Utf16File(std::u16string_view text) {
  // The low byte of each unit goes first, so U+6771 becomes the bytes 71 67.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Adds what a file test needs to the store fixture: an export folder, a driver version for the
// header and a name limit for reading. Content and WriteContent reach the raw file without going
// through the class under test.
class FavoriteFileTest : public testing::FavoriteStoreTest {
 protected:
  // The base goes first because the lines below it work on sys_ and dm_. A failed assertion here
  // keeps the test body from running.
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    // The writer makes no folders: the export to the missing folder further down is expected to
    // fail.
    std::filesystem::create_directories(sys_.Host(kFile).parent_path());
    // The printer's DEVMODE carries the driver's version word.
    ASSERT_TRUE(sys_->spooler().EditPrinter(u"P1", [](compat::SpoolerPrinter& p) {
      DEVMODEW devmode{};
      devmode.dmSize = sizeof devmode;
      devmode.dmDriverVersion = 0x0601;
      p.devMode.assign(reinterpret_cast<const BYTE*>(&devmode), reinterpret_cast<const BYTE*>(&devmode + 1));
    }));
    // The limit is text and counts bytes, not characters; the name-cutting test replaces it.
    dm_.featureAttributes[{"FavoriteNameEdit", "*MaxLength:"}] = {"40"};
    AddFeature("wmBitmap", "OEMDM", "");
    AddFeature("FormFolder", "OEMDM", "");
  }

  std::string Content() { return compat::testing::ReadHostFile(sys_.Host(kFile)); }
  void WriteContent(std::u16string_view text) { compat::testing::WriteHostFile(sys_.Host(kFile), Utf16File(text)); }

  static FavoriteEntry Entry(std::u16string name, std::u16string comment,
                             std::map<std::string, std::u16string> values) {
    FavoriteEntry entry;
    // Copied before the next line moves name away; the other order would copy a moved-from string.
    entry.storedName = name;
    entry.name = std::move(name);
    entry.comment = std::move(comment);
    entry.values = std::move(values);
    return entry;
  }

  // What the platform's reader finds in the file: "section|key|value" lines.
  std::vector<std::string> ReadByProfile() {
    std::vector<std::string> lines;
    std::vector<WCHAR> names(1 << 16);
    // The names come back as one run, each closed by a NUL. The string built at pos stops at the
    // next NUL and size() + 1 steps over it: for Header and Copies, pos goes 0, 7, 14.
    const DWORD n = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), kFile);
    for (size_t pos = 0; pos < n;) {
      const std::u16string section(names.data() + pos);
      pos += section.size() + 1;
      std::vector<WCHAR> text(1 << 16);
      const DWORD m = GetPrivateProfileSectionW(section.c_str(), text.data(), static_cast<DWORD>(text.size()), kFile);
      for (const auto& [key, value] : ParseProfileSection(std::u16string_view(text.data(), m)))
        lines.push_back(Kppf::WideToUtf8(section) + "|" + key + "|" + Kppf::WideToUtf8(value));
    }
    return lines;
  }
};

// Fixes the exact bytes of an export. DRVVersion is the DEVMODE word in decimal: 0x0601 is 6 * 256
// + 1 = 1537. Value sections follow the key order of std::map, so Copies precedes Duplex although
// it is listed second.
TEST_F(FavoriteFileTest, FileTextOfAThreeLineAndAnEmptyComment) {
  CFavoriteINIFileInfo file(kFile, &dm_);
  ASSERT_TRUE(file.WriteFile(Entry(u"Mine", u"one\r\ntwo\r\nthree",
                                   {{"Duplex", u"DuplexLongEdge"}, {"Copies", u"3"}, {"PaperSize", u"A3"}})));
  EXPECT_EQ(Content(), Utf16File(u"[Header]\r\n"
                                 u"Model Name=Fav Driver\r\n"
                                 u"DRVVersion=1537\r\n"
                                 u"Lang=1033\r\n"
                                 u"Sel Name=Mine\r\n"
                                 u"[Sel Comment]\r\n"
                                 u"String1=one\r\n"
                                 u"String2=two\r\n"
                                 u"String3=three\r\n"
                                 u"[Copies]\r\n"
                                 u"Keyword=3\r\n"
                                 u"[Duplex]\r\n"
                                 u"Keyword=DuplexLongEdge\r\n"
                                 u"[PaperSize]\r\n"
                                 u"Keyword=A3\r\n"));
  // Each export starts from a new file.
  ASSERT_TRUE(file.WriteFile(Entry(u"Other", u"", {})));
  // No value section of the first export is left, and an empty comment still gives one String1
  // line.
  EXPECT_EQ(Content(), Utf16File(u"[Header]\r\n"
                                 u"Model Name=Fav Driver\r\n"
                                 u"DRVVersion=1537\r\n"
                                 u"Lang=1033\r\n"
                                 u"Sel Name=Other\r\n"
                                 u"[Sel Comment]\r\n"
                                 u"String1=\r\n"));
  FavoriteEntry read;
  ASSERT_TRUE(file.ReadFile(read));
  EXPECT_EQ(read.name, u"Other");
  EXPECT_EQ(read.comment, u"");
  EXPECT_TRUE(read.values.empty());
  EXPECT_FALSE(read.fromStore);
}

// Three causes must make a write return false: no printer in the data manager, a comment a profile
// line cannot hold, and a folder that does not exist.
TEST_F(FavoriteFileTest, WritingNeedsThePrinterAndStopsAtARefusedWrite) {
  dm_.printer = nullptr;
  CFavoriteINIFileInfo file(kFile, &dm_);
  EXPECT_FALSE(file.WriteFile(Entry(u"Mine", u"", {})));
  dm_.printer = printer_;
  // A lone line feed cannot be stored in a profile line.
  EXPECT_FALSE(file.WriteFile(Entry(u"Mine", u"one\ntwo", {{"Copies", u"3"}})));
  // These are the UTF-16LE bytes of "Cop" without the last zero byte; the length is needed because
  // the literal contains NULs. Their absence shows that no Copies section follows a refused
  // comment.
  EXPECT_EQ(Content().find(std::string("C\0o\0p", 5)), std::string::npos);
  CFavoriteINIFileInfo nowhere(u"C:\\missing\\x.qvn", &dm_);
  EXPECT_FALSE(nowhere.WriteFile(Entry(u"Mine", u"", {})));
}

// The model name must match exactly, case included. The CustomizeID must be absent or empty for a
// plain driver, equal to the product id where there is one, and otherwise equal to the printer's
// own identity for a driver flagged as customised.
TEST_F(FavoriteFileTest, HeaderCheck) {
  // The printer identity of P1, and one of another printer of the driver.
  std::u16string identity;
  ASSERT_TRUE(Kppf::GetOrCreatePrinterId(printer_, &identity));
  const std::u16string otherIdentity = Kppf::GetOrCreatePrinterId(AddPrinter(u"P2"), &identity) ? identity : u"";
  // The line above left P2's id in identity, so P1's is fetched again for the table and the last
  // checks.
  ASSERT_TRUE(Kppf::GetOrCreatePrinterId(printer_, &identity));
  ASSERT_NE(otherIdentity, identity);
  enum Driver { kPlain, kProductId, kFlagOnly };
  struct Case {
    const char* name;
    Driver driver;
    std::u16string header;
    bool accepted;
  } cases[] = {
      {"plain driver, plain file", kPlain, u"Model Name=Fav Driver\r\nDRVVersion=1\r\nLang=1031\r\n", true},
      {"plain driver, empty id", kPlain, u"Model Name=Fav Driver\r\nCustomizeID=\r\n", true},
      {"plain driver, customised file", kPlain, u"Model Name=Fav Driver\r\nCustomizeID=P-42\r\n", false},
      {"model name in another case", kPlain, u"Model Name=FAV Driver\r\n", false},
      {"longer model name", kPlain, u"Model Name=Fav Drivers\r\n", false},
      {"no model name", kPlain, u"DRVVersion=1\r\n", false},
      {"product id, same id", kProductId, u"Model Name=Fav Driver\r\nCustomizeID=P-42\r\n", true},
      {"product id, other id", kProductId, u"Model Name=Fav Driver\r\nCustomizeID=P-43\r\n", false},
      {"product id, plain file", kProductId, u"Model Name=Fav Driver\r\n", false},
      {"product id, other model", kProductId, u"Model Name=Other\r\nCustomizeID=P-42\r\n", false},
      {"no product id, this printer", kFlagOnly, u"Model Name=Fav Driver\r\nCustomizeID=" + identity + u"\r\n",
       true},
      {"no product id, another printer", kFlagOnly,
       u"Model Name=Fav Driver\r\nCustomizeID=" + otherIdentity + u"\r\n", false},
      {"no product id, plain file", kFlagOnly, u"Model Name=Fav Driver\r\n", false},
  };
  for (const Case& c : cases) {
    // Without this the product id of an earlier case would still apply to later ones.
    model_.globals.clear();
    if (c.driver == kProductId) model_.globals["*PDCTID:"] = "P-42";
    if (c.driver == kFlagOnly) model_.globals["*CustomizedDriver:"] = "True";
    dm_.globals = model_.globals;  // the model's answers, through the data manager
    WriteContent(u"[Header]\r\n" + c.header + u"Sel Name=Mine\r\n");
    CFavoriteINIFileInfo file(kFile, &dm_);
    EXPECT_EQ(file.CheckHeader(), c.accepted) << c.name;
  }
  // What a customised driver writes it reads back.
  for (Driver driver : {kProductId, kFlagOnly}) {
    // Writer and header check must choose the id by the same rule, or an export would be refused
    // by the printer that made it.
    model_.globals.clear();
    model_.globals[driver == kProductId ? "*PDCTID:" : "*CustomizedDriver:"] = driver == kProductId ? "P-42" : "True";
    dm_.globals = model_.globals;
    CFavoriteINIFileInfo file(kFile, &dm_);
    ASSERT_TRUE(file.WriteFile(Entry(u"Mine", u"", {})));
    EXPECT_TRUE(file.CheckHeader());
    std::u16string id;
    ASSERT_TRUE(file.GetCustomizeId(id));
    EXPECT_EQ(id, driver == kProductId ? u"P-42" : identity);
  }
}

// The limit counts bytes in code page 932, where these Japanese characters take two and ASCII
// letters one. With limit 5, ab and U+6771 make 4 bytes and the next character would make 6, so it
// is left out; with limit 6 it fits.
TEST_F(FavoriteFileTest, NameIsCutToTheByteLimitOfTheModelsCodePage) {
  model_.current["pfsst_FeatureSet"] = "JP";
  model_.optionAttributes[{"pfsst_FeatureSet", "JP", "*CodePage:"}] = {"932"};
  struct Case {
    const char* limit;
    std::u16string name;
    std::u16string read;
  } cases[] = {
      {"7", u"\u3042\u3044\u3046\u3048\u304a\u304b", u"\u3042\u3044\u3046"},  // 12 bytes: 3 characters fit
      {"5", u"ab\u6771\u4eaccd", u"ab\u6771"},  // never half a character
      {"6", u"ab\u6771\u4eaccd", u"ab\u6771\u4eac"},
      {"4", u"abcdefgh", u"abcd"},  // the read itself has room for 4 characters
      {"10", u"short", u"short"},
  };
  for (const Case& c : cases) {
    dm_.featureAttributes[{"FavoriteNameEdit", "*MaxLength:"}] = {c.limit};
    WriteContent(u"[Header]\r\nSel Name=" + c.name + u"\r\n[Sel Comment]\r\nString1=x\r\n");
    CFavoriteINIFileInfo file(kFile, &dm_);
    FavoriteEntry entry;
    ASSERT_TRUE(file.ReadFile(entry)) << c.limit;
    EXPECT_EQ(entry.name, c.read) << c.limit;
    EXPECT_EQ(entry.storedName, c.read) << c.limit;
  }
}

// Key names in value sections do not matter: the first line gives the value, so x=DuplexLongEdge
// counts and Other=5 is passed over. Comment lines are joined with CRLF in file order, so an empty
// last line leaves a trailing CRLF. A section holding only junk is skipped, but an empty section,
// a missing or empty name and a missing file fail the read.
TEST_F(FavoriteFileTest, ReaderTakesTheFirstLineOfASectionAndRefusesWhatIsMissing) {
  struct Case {
    const char* name;
    std::u16string text;
    bool read;
    std::u16string comment;
    std::map<std::string, std::u16string> values;
  } cases[] = {
      {"two-line value section",
       u"[Header]\r\nSel Name=A\r\n[Copies]\r\nKeyword=4\r\nOther=5\r\n[Duplex]\r\nx=DuplexLongEdge\r\n",
       true,
       u"",
       {{"Copies", u"4"}, {"Duplex", u"DuplexLongEdge"}}},
      {"comment keys are not looked at", u"[Header]\r\nSel Name=A\r\n[Sel Comment]\r\nb=1\r\na=2\r\nc=\r\n", true,
       u"1\r\n2\r\n", {}},
      {"a section without a line with =", u"[Header]\r\nSel Name=A\r\n[Copies]\r\njunk\r\n", true, u"", {}},
      {"no name", u"[Header]\r\nModel Name=x\r\n[Copies]\r\nKeyword=4\r\n", false, u"", {}},
      {"empty name", u"[Header]\r\nSel Name=\r\n", false, u"", {}},
      {"empty section", u"[Header]\r\nSel Name=A\r\n[Copies]\r\n", false, u"", {}},
      {"no file at all", u"", false, u"", {}},
  };
  for (const Case& c : cases) {
    // An empty text in the table stands for a missing file, not for an empty one.
    if (c.text.empty()) {
      std::filesystem::remove(sys_.Host(kFile));
    } else {
      WriteContent(c.text);
    }
    CFavoriteINIFileInfo file(kFile, &dm_);
    FavoriteEntry entry;
    EXPECT_EQ(file.ReadFile(entry), c.read) << c.name;
    if (!c.read) continue;
    EXPECT_EQ(entry.comment, c.comment) << c.name;
    EXPECT_EQ(entry.values, c.values) << c.name;
  }
  // An ANSI file (without the mark) reads too.
  compat::testing::WriteHostFile(sys_.Host(kFile), "[Header]\r\nSel Name=Caf\xe9\r\n[Copies]\r\nKeyword=2\r\n");
  CFavoriteINIFileInfo file(kFile, &dm_);
  FavoriteEntry entry;
  ASSERT_TRUE(file.ReadFile(entry));
  EXPECT_EQ(entry.name, u"Caf\u00e9");
  EXPECT_EQ(entry.values, (std::map<std::string, std::u16string>{{"Copies", u"2"}}));
}

// The first entry holds what could get lost on the way: characters outside ASCII, several comment
// lines, and a line with its own equals sign and semicolon.
TEST_F(FavoriteFileTest, RoundTripAndPythonReadsTheSameFile) {
  const FavoriteEntry entries[] = {
      Entry(u"B\u00fcro \u6771\u4eac", u"erste Zeile\r\n\u6771\u4eac\r\ndritte = Zeile; mit Zeichen",
            {{"Copies", u"3"}, {"Duplex", u"DuplexLongEdge"}, {"OwnerName", u"J\u00fcrgen"}}),
      Entry(u"Plain", u"", {{"PaperSize", u"A4"}}),
  };
  for (const FavoriteEntry& written : entries) {
    CFavoriteINIFileInfo file(kFile, &dm_);
    ASSERT_TRUE(file.WriteFile(written));
    ASSERT_TRUE(file.CheckHeader());
    FavoriteEntry read;
    ASSERT_TRUE(file.ReadFile(read));
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.storedName, written.name);
    EXPECT_EQ(read.comment, written.comment);
    EXPECT_EQ(read.values, written.values);

    // The round trip of this entry is already checked here; only the comparison with the script
    // needs python3.
    if (kp_testing::FindProgram("python3").empty()) KP_MISSING_PEER() << "python3 is not on PATH";
    const std::string command = "python3 '" + (compat::testing::SourceDir() / kReaderScript).string() + "' '" +
                                sys_.Host(kFile).string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> python;
    char line[1 << 16];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string text(line);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      std::string decoded;
      size_t field = 0;
      // A line is a row of hex fields separated by single spaces, with - for an empty field: 4142
      // - 43 becomes AB||C. At the last field min turns npos into the text's end, and start = end
      // + 1 then ends the loop.
      for (size_t start = 0; start <= text.size(); ++field) {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string hex = text.substr(start, end - start);
        std::string bytes(hex.size() / 2, '\0');
        DWORD size = static_cast<DWORD>(bytes.size());
        if (hex != "-") {
          ASSERT_EQ(Kppf::HexToBytes(hex, reinterpret_cast<BYTE*>(bytes.data()), size), S_OK);
        }
        if (field) decoded += "|";
        decoded += hex == "-" ? "" : bytes;
        start = end + 1;
      }
      python.push_back(decoded);
    }
    ASSERT_EQ(pclose(pipe), 0) << "python3 could not read the file";
    EXPECT_EQ(python, ReadByProfile());
    // The first entry has two line breaks, so three comment lines and 4 + 3 + 3 = 10 rows; the
    // second has 4 + 1 + 1 = 6, since an empty comment still takes one line.
    size_t commentLines = 1;
    for (size_t at = written.comment.find(u"\r\n"); at != std::u16string::npos; at = written.comment.find(u"\r\n", at + 2))
      ++commentLines;
    EXPECT_EQ(python.size(), 4 + commentLines + written.values.size());  // the header's four keys, then the rest
  }
}

// The read has to cope with lists and values of this size without cutting them. The numbered names
// alone take 10 * 14 + 90 * 15 + 200 * 16 = 4690 characters.
TEST_F(FavoriteFileTest, LongValuesAndManySectionsAreReadWhole) {
  // A full special-pages list (8283 bytes as 16566 hex digits) and 300
  // values: more than 2048 characters of section names.
  std::map<std::string, std::u16string> values;
  std::u16string summary;
  // Each round adds the two hex digits of the first byte of i, which makes 2 * 8283 = 16566.
  for (int i = 0; i < 8283; ++i) summary += Kppf::Utf8ToWide(Kppf::BytesToHex2(reinterpret_cast<const BYTE*>(&i), 1));
  ASSERT_EQ(summary.size(), 16566u);
  values["SpecialPagesSummary"] = summary;
  for (int i = 0; i < 300; ++i) values["SettingNumber" + std::to_string(i)] = Kppf::Utf8ToWide(std::to_string(i * 7));
  const FavoriteEntry written = Entry(u"Large", u"big", values);
  CFavoriteINIFileInfo file(kFile, &dm_);
  ASSERT_TRUE(file.WriteFile(written));
  FavoriteEntry read;
  ASSERT_TRUE(file.ReadFile(read));
  EXPECT_EQ(read.values.size(), 301u);
  EXPECT_EQ(read.values, written.values);
}

// Pin and FormFolder are not exported, while wmBitmap and MonitorICCSetting keep only the part
// after the last slash of either kind. Reading puts a local folder in front again: the driver
// directory for the bitmap, the color directory for the profile. FormName passes unchanged.
TEST_F(FavoriteFileTest, SecretsAndFoldersStayHomeAndPathsTravelAsBaseNames) {
  AddFeature("MonitorICCSetting", "OEMDM", "");
  AddFeature("FormName", "OEMDM", "");
  CFavoriteINIFileInfo file(kFile, &dm_);
  ASSERT_TRUE(file.WriteFile(Entry(u"Mine", u"", {{"Pin", u"4711"},
                                                  {"wmBitmap", u"C:\\Users\\me\\Pictures\\logo.bmp"},
                                                  {"MonitorICCSetting", u"D:/profiles/screen.icm"},
                                                  {"FormName", u"LETTERHEAD"},
                                                  {"FormFolder", u"C:\\Forms\\Mine"},
                                                  {"Copies", u"2"}})));
  const std::string content = Content();
  // substr(2) drops the byte-order mark, which stands only at the start of the file. With it left
  // on, the absence checks would pass whatever was written.
  EXPECT_EQ(content.find(Utf16File(u"Pin").substr(2)), std::string::npos);
  EXPECT_EQ(content.find(Utf16File(u"4711").substr(2)), std::string::npos);
  EXPECT_EQ(content.find(Utf16File(u"FormFolder").substr(2)), std::string::npos);
  EXPECT_EQ(content.find(Utf16File(u"Users").substr(2)), std::string::npos);
  EXPECT_NE(content.find(Utf16File(u"[wmBitmap]\r\nKeyword=logo.bmp\r\n").substr(2)), std::string::npos);
  EXPECT_NE(content.find(Utf16File(u"[MonitorICCSetting]\r\nKeyword=screen.icm\r\n").substr(2)), std::string::npos);
  FavoriteEntry read;
  ASSERT_TRUE(file.ReadFile(read));
  const std::u16string driverFolder = sys_->driverDirectory();
  EXPECT_EQ(read.values, (std::map<std::string, std::u16string>{
                             {"Copies", u"2"},
                             {"FormName", u"LETTERHEAD"},
                             {"MonitorICCSetting", u"C:\\Windows\\System32\\spool\\drivers\\color\\screen.icm"},
                             {"wmBitmap", driverFolder + u"\\logo.bmp"}}));

  // A crafted file: a password section and path values with folders.
  struct Case {
    // Only a bare file name or an empty value is taken; a lone .., a drive colon, either slash or
    // a control character rules the value out.
    const char16_t* value;
    bool taken;
  } cases[] = {
      {u"..\\x.bmp", false}, {u"C:\\x.bmp", false}, {u"C:x.bmp", false}, {u"a/b.bmp", false},
      {u"..", false},        {u"x\u0007.bmp", false}, {u"x.bmp", true}, {u"", true},
  };
  for (const Case& c : cases) {
    WriteContent(std::u16string(u"[Header]\r\nSel Name=Crafted\r\n[Pin]\r\nKeyword=1234\r\n[wmBitmap]\r\nKeyword=") +
                 c.value + u"\r\n[FormFolder]\r\nKeyword=C:\\evil\r\n[Copies]\r\nKeyword=5\r\n");
    FavoriteEntry crafted;
    // A refused value costs only its own entry: the read succeeds and Copies, last in the file,
    // still arrives. Pin and FormFolder are dropped on reading too.
    ASSERT_TRUE(file.ReadFile(crafted)) << Kppf::WideToUtf8(c.value);
    EXPECT_EQ(crafted.values.count("Pin"), 0u);
    EXPECT_EQ(crafted.values.count("FormFolder"), 0u);
    EXPECT_EQ(crafted.values.count("wmBitmap"), c.taken ? 1u : 0u) << Kppf::WideToUtf8(c.value);
    EXPECT_EQ(crafted.values["Copies"], u"5");
  }
}

// Texts with NULs inside need an explicit length, because a string built from a bare literal ends
// at the first one. Parsing stops at a line without an equals sign, an empty line included, so c=3
// after the double NUL and b=2 after junk are not returned. A last line needs no closing NUL, and
// keys come out as UTF-8.
TEST(ParseProfileSection, SplitsAtTheFirstEqualsUpToALineWithout) {
  struct Case {
    std::u16string text;
    std::vector<std::pair<std::string, std::u16string>> pairs;
  } cases[] = {
      {std::u16string(u"a=1\0b=x=y\0\0c=3\0", 16), {{"a", u"1"}, {"b", u"x=y"}}},
      {std::u16string(u"=v\0k=\0", 6), {{"", u"v"}, {"k", u""}}},
      {std::u16string(u"a=1\0junk\0b=2\0", 13), {{"a", u"1"}}},
      {u"last=no NUL", {{"last", u"no NUL"}}},
      {u"", {}},
      {std::u16string(u"\u00e9=\u6771\0", 4), {{"\xc3\xa9", u"\u6771"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProfileSection(c.text), c.pairs);
}

}  // namespace
}  // namespace sheetui
