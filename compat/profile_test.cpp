/*
 * Checks how the GetPrivateProfile and WritePrivateProfile functions read, list, cut and edit ini
 * files. Each fixture owns a TestSystem; its Write puts raw bytes in the host file behind kFileW,
 * the test then calls the API with the Windows path, and the result is compared with the returned
 * text or with the file's bytes. Buffers are often filled with X beforehand, so that a NUL found
 * later was written by the call and a surviving X shows where it stopped. Lists hold NUL-ended
 * entries with one more NUL at the end, and the returned count leaves that last NUL out.
 */
#include "compat/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"

namespace {

using compat::testing::WriteHostFile;

// Both constants must name the same path: the fixtures write through kFileW, while the A functions
// read through kFile.
constexpr char kFile[] = "C:\\conf\\a.ini";
constexpr char16_t kFileW[] = u"C:\\conf\\a.ini";

// Cuts a list of NUL-ended entries into strings. The std::string constructor stops at the next
// NUL, and pos then steps over it: for "abc=1\0defgh=2\0" with n = 14, pos goes 0, 6, 14 and the
// loop ends. With n = 0 the result is empty.
std::vector<std::string> Split(const char* buffer, DWORD n) {
  std::vector<std::string> out;
  for (DWORD pos = 0; pos < n;) {
    std::string s(buffer + pos);
    pos += static_cast<DWORD>(s.size()) + 1;
    out.push_back(s);
  }
  return out;
}

// googletest builds a new fixture for every test, so each one starts with its own TestSystem.
class ProfileTest : public ::testing::Test {
 protected:
  void Write(std::string_view text) { WriteHostFile(sys_.Host(kFileW), text); }
  compat::testing::TestSystem sys_;
};

TEST_F(ProfileTest, SectionEntriesFollowTheIniRules) {
  // One text covers many rules: "top=1" stands before any header and belongs to no section, blank
  // and comment lines are dropped, only the first "=" splits key from value, and a lone "\r" ends
  // a line, so "[ two ]" is seen as a header.
  Write("top=1\n[One]\r\n  key = value with = sign  \r\nno equals here\n\n; comment\n\tlast=\r"
        "[ two ]\nx=2\n[ONE]\nlater=3\n");
  struct Case {
    const char* section;
    std::vector<std::string> want;
  } cases[] = {
      {"One", {"key=value with = sign", "no equals here", "last="}},
      {"one", {"key=value with = sign", "no equals here", "last="}},  // first occurrence, any case
      {"Two", {"x=2"}},
      {"missing", {}},
  };
  for (const auto& c : cases) {
    char buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), 'X');
    const DWORD n = GetPrivateProfileSectionA(c.section, buffer, sizeof buffer, kFile);
    EXPECT_EQ(Split(buffer, n), c.want) << c.section;
    // n does not count the list's last NUL, so that NUL sits exactly at buffer[n].
    EXPECT_EQ(buffer[n], '\0') << c.section;
    // An empty list is still two NULs, so a reader that looks for the double NUL stops at once.
    if (n == 0) {
      EXPECT_EQ(buffer[1], '\0');
    }
  }
}

// The whole list takes 6 + 8 + 1 = 15 characters. In a shorter buffer the function keeps size - 2
// characters and ends them with two NULs: size 10 gives "abc=1\0de" and NULs at 8 and 9, size 7
// gives "abc=1" and NULs at 5 and 6.
TEST_F(ProfileTest, CutListStillEndsInTwoNuls) {
  Write("[S]\nabc=1\ndefgh=2\n");
  for (DWORD size : {2u, 3u, 6u, 7u, 8u, 10u}) {
    // The four extra characters lie beyond the size passed to the call and act as a guard zone.
    std::string buffer(size + 4, 'X');
    const DWORD n = GetPrivateProfileSectionA("S", buffer.data(), size, kFile);
    EXPECT_EQ(n, size - 2) << size;
    EXPECT_EQ(buffer[size - 2], '\0') << size;
    EXPECT_EQ(buffer[size - 1], '\0') << size;
    EXPECT_EQ(buffer.substr(size), "XXXX") << size;  // nothing past nSize
    // At most five characters are compared, which keeps the check inside the first entry even when
    // n reaches into the second.
    EXPECT_EQ(buffer.substr(0, std::min<DWORD>(n, 5)), std::string("abc=1").substr(0, std::min<DWORD>(n, 5)));
  }
  char exact[16];
  EXPECT_EQ(GetPrivateProfileSectionA("S", exact, 15, kFile), 14u);  // "abc=1\0defgh=2\0\0" fits
  EXPECT_EQ(Split(exact, 14), (std::vector<std::string>{"abc=1", "defgh=2"}));
  // One character cannot hold the two closing NULs, so nothing is written at all.
  // GetPrivateProfileSectionNamesW differs here: it writes a single NUL.
  char one[1] = {'X'};
  EXPECT_EQ(GetPrivateProfileSectionA("S", one, 1, kFile), 0u);
  EXPECT_EQ(one[0], 'X');
}

// A missing file is not told apart from a missing section: both give 0 and an empty list.
TEST_F(ProfileTest, MissingFileOrNullNameGivesAnEmptyList) {
  char buffer[8] = "XXXXXXX";
  EXPECT_EQ(GetPrivateProfileSectionA("S", buffer, sizeof buffer, "C:\\conf\\none.ini"), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '\0');
  Write("[S]\na=1\n");
  // The file now has a section, so the 0 comes from the null section name and not from a missing
  // file.
  EXPECT_EQ(GetPrivateProfileSectionA(nullptr, buffer, sizeof buffer, kFile), 0u);
}

TEST_F(ProfileTest, WideFormConvertsFromTheAnsiCodePage) {
  // The bytes E9 and E4 are é and ä in code page 1252. Each becomes one UTF-16 unit, so the entry
  // has 7 characters and n is 8 with its NUL.
  Write("[Sekt\xe9]\nk\xe9y=v\xe4l\n");  // 1252
  char16_t buffer[32];
  const DWORD n = GetPrivateProfileSectionW(u"SEKT\u00e9", buffer, 32, kFileW);
  ASSERT_EQ(n, 8u);
  EXPECT_EQ(std::u16string(buffer), u"k\u00e9y=v\u00e4l");
  EXPECT_EQ(buffer[8], u'\0');
}

TEST_F(ProfileTest, StringReadsOneKeyOrTheDefault) {
  // The key appears twice in [Sec] and once in [Other], so a lookup that took the last entry or
  // ignored the section would return another value. A single quote mark with no partner stays part
  // of the value.
  Write("[Sec]\n Key = first \nkey=second\nquoted=\"a b\"\nhalf=\"a\nempty=\n[Other]\nKey=other\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string want;
  } cases[] = {
      {u"SEC", u"KEY", u"d", u"first"},  // any case, first entry wins
      {u"Sec", u"quoted", u"d", u"a b"},
      {u"Sec", u"half", u"d", u"\"a"},
      {u"Sec", u"empty", u"d", u""},
      {u"Sec", u"missing", u"d", u"d"},
      {u"None", u"Key", u"d", u"d"},
      {u"Sec", u"missing", nullptr, u""},
  };
  for (const auto& c : cases) {
    char16_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'X');
    const DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buffer, 16, kFileW);
    EXPECT_EQ(std::u16string(buffer, n), c.want);
    EXPECT_EQ(buffer[n], u'\0');
  }
  char16_t small[4];
  // A single value is cut to size - 1 characters and one NUL, not size - 2 as for lists: "other"
  // in 4 characters becomes "oth" and the return value is 3.
  EXPECT_EQ(GetPrivateProfileStringW(u"Other", u"Key", u"", small, 4, kFileW), 3u);
  EXPECT_EQ(std::u16string(small), u"oth");
  // Without the file the default is returned, and "def" with its NUL just fills the buffer.
  EXPECT_EQ(GetPrivateProfileStringW(u"Other", u"Key", u"def", small, 4, u"C:\\conf\\none.ini"), 3u);
  EXPECT_EQ(std::u16string(small), u"def");
}

TEST_F(ProfileTest, StringWithoutKeyOrSectionListsNames) {
  Write("[A]\nx=1\ny=2\n[B]\n[a]\nz=3\n");
  char16_t buffer[16];
  DWORD n = GetPrivateProfileStringW(u"A", nullptr, u"", buffer, 16, kFileW);
  // The length is given because a string built from the bare literal would stop at its first NUL.
  // Comparing n + 1 characters takes in the NUL that closes the list. The key z is absent because
  // only the first [A] is read.
  EXPECT_EQ(std::u16string(buffer, n + 1), std::u16string(u"x\0y\0\0", 5));
  n = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 16, kFileW);
  // "[a]" repeats "[A]" in another case, so the name is listed once, in its first spelling.
  EXPECT_EQ(std::u16string(buffer, n + 1), std::u16string(u"A\0B\0\0", 5));
}

}  // namespace

namespace {

class ProfileStringTest : public ::testing::Test {
 protected:
  void Write(std::string_view text) { compat::testing::WriteHostFile(sys_.Host(kFileW), text); }
  // Reads one value and checks the buffer's limits on the way. The buffer is two characters longer
  // than the size passed, and buffer[size] must still be X afterwards.
  std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"dflt", DWORD size = 64,
                     DWORD* n = nullptr) {
    std::u16string buffer(size + 2, u'X');
    const DWORD got = GetPrivateProfileStringW(section, key, def, buffer.data(), size, kFileW);
    if (n) *n = got;
    EXPECT_EQ(buffer[size], u'X') << "written past nSize";
    // With size 0 the check above has already looked at buffer[0], so the return must come before
    // the NUL check, which would fail on a buffer that nobody wrote to.
    if (size == 0) return u"(untouched)";
    EXPECT_EQ(buffer[got], u'\0');
    return buffer.substr(0, got);
  }
  compat::testing::TestSystem sys_;
};

TEST_F(ProfileStringTest, ValuesFollowTheIniRules) {
  // The second "LOG" and the second "[log]" are decoys: if either were used, a case below would
  // return "2" or "1" in place of the expected text.
  Write("[Log]\r\n Log = 0x1000003 \r\nLOG=2\nquoted=\"  a b \"\nsingle='x'\nmixed=\"y'\nbare\nempty=\n"
        "[log]\nlater=1\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string want;
  } cases[] = {
      {u"Log", u"Log", u"0", u"0x1000003"},      // blanks dropped
      {u"LOG", u"lOg", u"0", u"0x1000003"},      // case-blind, first entry wins
      {u"Log", u"quoted", u"", u"  a b "},      // matching quotes stripped
      {u"Log", u"single", u"", u"x"},
      {u"Log", u"mixed", u"", u"\"y'"},         // no matching pair
      {u"Log", u"bare", u"d", u""},             // a line without "=" is a key
      {u"Log", u"empty", u"d", u""},
      {u"Log", u"later", u"d", u"d"},           // only the first section
      {u"Log", u"missing", u"def  ", u"def"},   // default loses trailing blanks
      {u"Log", u"missing", nullptr, u""},
      {u"None", u"Log", u"0", u"0"},
  };
  for (const auto& c : cases) {
    // The key is narrowed one unit at a time for the failure message, which works because the keys
    // here are ASCII.
    EXPECT_EQ(Get(c.section, c.key, c.def), c.want) << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
  }
}

TEST_F(ProfileStringTest, MissingFileGivesTheDefaultAndLongValuesAreCut) {
  // The file has not been written yet, so the default has to come back.
  EXPECT_EQ(Get(u"Log", u"Log", u"0"), u"0");
  Write("[S]\nk=abcdef\n");
  DWORD n = 0;
  EXPECT_EQ(Get(u"S", u"k", u"", 4, &n), u"abc");
  EXPECT_EQ(n, 3u);
  // The default is cut by the same rule as a stored value: "123456" in 4 characters gives "123".
  EXPECT_EQ(Get(u"S", u"missing", u"123456", 4, &n), u"123");
  EXPECT_EQ(Get(u"S", u"k", u"", 0, &n), u"(untouched)");
  EXPECT_EQ(n, 0u);
}

TEST_F(ProfileStringTest, NullNamesListSectionsAndKeys) {
  // The bare line "y" is listed as a key, and the "w" of the second [a] is not.
  Write("[A]\nx=1\ny\n[b]\nz=2\n[a]\nw=3\n");
  char16_t buffer[32];
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 32, kFileW);
  EXPECT_EQ(std::u16string(buffer, n), std::u16string(u"A\0b\0", 4));
  EXPECT_EQ(buffer[n], u'\0');
  n = GetPrivateProfileStringW(u"a", nullptr, u"", buffer, 32, kFileW);
  EXPECT_EQ(std::u16string(buffer, n), std::u16string(u"x\0y\0", 4));
  // The full key list "x\0y\0\0" needs 5 characters. With 4, two are kept ("x\0") and the other
  // two are the closing NULs.
  n = GetPrivateProfileStringW(u"a", nullptr, u"", buffer, 4, kFileW);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(buffer[2], u'\0');
  EXPECT_EQ(buffer[3], u'\0');
}

}  // namespace

namespace {

// Adds Content to the read helpers, since the write tests compare the exact bytes left in the file
// as well as the values read back.
class ProfileWriteTest : public ::testing::Test {
 protected:
  // The folder must exist first: a write creates the file but not its folder, and would fail with
  // ERROR_PATH_NOT_FOUND.
  void SetUp() override { std::filesystem::create_directories(sys_.Host(kFileW).parent_path()); }
  void Write(std::string_view text) { compat::testing::WriteHostFile(sys_.Host(kFileW), text); }
  std::string Content() { return compat::testing::ReadHostFile(sys_.Host(kFileW)); }
  // The default "(none)" marks a key that is not there, so no test may store that text as a value.
  std::u16string Get(const char16_t* section, const char16_t* key) {
    char16_t buffer[64];
    const DWORD n = GetPrivateProfileStringW(section, key, u"(none)", buffer, 64, kFileW);
    return std::u16string(buffer, n);
  }
  compat::testing::TestSystem sys_;
};

TEST_F(ProfileWriteTest, EditsKeepEveryOtherLine) {
  // The base ends its lines with "\n" alone. A replaced line keeps its own line end ("X=new\n"),
  // while an added line gets "\r\n", which shows in the expected texts which lines the call
  // created.
  const std::string base = "; head\n[A]\nx=1\n; note\nY = 2\n\n[B]\nz=3\n[a]\nx=later\n";
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string want;
  } cases[] = {
      {"replace first key of first section (caller's spelling)", u"a", u"X", u"new",
       "; head\n[A]\nX=new\n; note\nY = 2\n\n[B]\nz=3\n[a]\nx=later\n"},
      {"add key after last non-blank line", u"A", u"w", u"4",
       "; head\n[A]\nx=1\n; note\nY = 2\nw=4\r\n\n[B]\nz=3\n[a]\nx=later\n"},
      {"add section at end", u"C", u"k", u"v",
       "; head\n[A]\nx=1\n; note\nY = 2\n\n[B]\nz=3\n[a]\nx=later\n[C]\r\nk=v\r\n"},
      {"delete key", u"A", u"y", nullptr, "; head\n[A]\nx=1\n; note\n\n[B]\nz=3\n[a]\nx=later\n"},
      {"delete every section of the name", u"a", nullptr, nullptr, "; head\n[B]\nz=3\n"},
      {"delete missing key changes nothing", u"B", u"nope", nullptr, base},
      {"delete missing section changes nothing", u"Q", nullptr, nullptr, base},
      {"empty value", u"B", u"z", u"", "; head\n[A]\nx=1\n; note\nY = 2\n\n[B]\nz=\n[a]\nx=later\n"},
  };
  for (const auto& c : cases) {
    // Each case starts from the same text again, so the cases do not depend on their order.
    Write(base);
    EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, kFileW)) << c.name;
    EXPECT_EQ(Content(), c.want) << c.name;
  }
}

TEST_F(ProfileWriteTest, WrittenValuesReadBack) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v1", kFileW));  // creates the file
  EXPECT_EQ(Content(), "[S]\r\nk=v1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k2", u"caf\u00e9", kFileW));
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"k", u"t", kFileW));
  // "s" and "K" match the existing section and key, so v1 is replaced and no second entry is made.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"K", u"v2", kFileW));
  EXPECT_EQ(Get(u"S", u"k"), u"v2");
  EXPECT_EQ(Get(u"S", u"k2"), u"caf\u00e9");
  EXPECT_EQ(Get(u"T", u"k"), u"t");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, kFileW));
  EXPECT_EQ(Get(u"S", u"k"), u"(none)");
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", nullptr, nullptr, kFileW));
  EXPECT_EQ(Get(u"T", u"k"), u"(none)");
  // After the deletions only k2 is left, with é stored as the single byte E9 of code page 1252.
  EXPECT_EQ(Content(), "[S]\r\nk2=caf\xe9\r\n");
  // A file without a final line end gets one before the new line.
  Write("[S]\nk=1");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"2", kFileW));
  EXPECT_EQ(Content(), "[S]\nk=1\r\nn=2\r\n");
}

// Reading uses the first entry of a name, so deleting only that one would bring K=2 to light as
// the new value. Every entry of the name has to go, while the bare line "other" stays.
TEST_F(ProfileWriteTest, DuplicateKeysAreAllDeleted) {
  Write("[S]\nk=1\nK=2\nother\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, kFileW));
  EXPECT_EQ(Get(u"S", u"k"), u"(none)");
  EXPECT_EQ(Content(), "[S]\nother\n");
}

TEST_F(ProfileWriteTest, RefusedWritesLeaveTheFileAlone) {
  // The refused names and values would change the meaning of the file when read back: a line break
  // in a value could open a new section, "=" in a key would move the split, and a key starting
  // with "[" or ";" would no longer be a key.
  const std::string base = "[S]\nk=1\n";
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    DWORD error;
  } cases[] = {
      {"null section", nullptr, u"k", u"v", ERROR_INVALID_PARAMETER},
      {"line break in value", u"S", u"k", u"v\r\n[Evil]", ERROR_INVALID_PARAMETER},
      {"equals in key", u"S", u"a=b", u"v", ERROR_INVALID_PARAMETER},
      {"key read as section", u"S", u"[X]", u"v", ERROR_INVALID_PARAMETER},
      {"key read as comment", u"S", u";c", u"v", ERROR_INVALID_PARAMETER},
      {"empty key", u"S", u"  ", u"v", ERROR_INVALID_PARAMETER},
      {"bracket in section", u"S]x", u"k", u"v", ERROR_INVALID_PARAMETER},
      {"not in the code page", u"S", u"k", u"\u65e5", ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    Write(base);
    // The last error is cleared first, so the code checked below was set by this very call.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, kFileW)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(Content(), base) << c.name;
  }
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", nullptr));
}

// The bytes of `text` as a UTF-16LE file with its byte-order mark.
std::string Utf16File(std::u16string_view text) {
  // The mark FF FE is U+FEFF with its low byte first, and the units follow in the same order:
  // U+6771 becomes the bytes 71 67.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_F(ProfileWriteTest, FileWithByteOrderMarkIsUtf16Text) {
  Write(Utf16File(u"[S]\r\nk = B\u00fcro \u6771\u4eac \r\n[T]\r\nx=1\r\n"));
  EXPECT_EQ(Get(u"S", u"k"), u"B\u00fcro \u6771\u4eac");
  char16_t names[32];
  const DWORD n = GetPrivateProfileSectionNamesW(names, 32, kFileW);
  EXPECT_EQ(std::u16string(names, n), std::u16string(u"S\0T\0", 4));
  char16_t section[32];
  const DWORD m = GetPrivateProfileSectionW(u"S", section, 32, kFileW);
  // Ten units: "k=", the seven characters of the value and the closing NUL of the entry. The
  // blanks around "=" and at the line's end are gone.
  EXPECT_EQ(std::u16string(section, m), std::u16string(u"k=B\u00fcro \u6771\u4eac\0", 10));
  char narrow[32];  // the A form converts to the ANSI code page (1252 here)
  const DWORD a = GetPrivateProfileSectionA("S", narrow, 32, "C:\\conf\\a.ini");
  // ü has a byte in code page 1252. The two characters after the blank have none, and each turns
  // into one "?".
  EXPECT_EQ(std::string(narrow, a), std::string("k=B\xfcro ??\0", 10));

  // Writes keep the file UTF-16, so text the ANSI page cannot hold is stored.
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"y", u"\u65e5\u672c", kFileW));
  ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"z", u"\u00e9", kFileW));
  // The first line keeps its blanks as they were, because edits rewrite only the lines they
  // concern.
  EXPECT_EQ(Content(), Utf16File(u"[S]\r\nk = B\u00fcro \u6771\u4eac \r\n[T]\r\nx=1\r\ny=\u65e5\u672c\r\n"
                                 u"[New]\r\nz=\u00e9\r\n"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kFileW));
  EXPECT_EQ(Content(), Utf16File(u"[T]\r\nx=1\r\ny=\u65e5\u672c\r\n[New]\r\nz=\u00e9\r\n"));

  // The mark alone is an empty UTF-16 file; an odd last byte is not read.
  Write("\xFF\xFE");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"\u6771", kFileW));
  EXPECT_EQ(Content(), Utf16File(u"[S]\r\nk=\u6771\r\n"));
  // The added byte makes the length odd, and half a unit must not end up in the value.
  Write(Utf16File(u"[S]\r\nk=v") + "\x41");
  EXPECT_EQ(Get(u"S", u"k"), u"v");
  // Without the mark the file stays ANSI and refuses the same text.
  Write("[S]\r\nk=1\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"\u6771", kFileW));
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(Content(), "[S]\r\nk=1\r\n");
}

TEST_F(ProfileWriteTest, ReplacesAtomicallyAndReportsFailures) {
  Write("[S]\nk=1\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"2", kFileW));
  const auto folder = sys_.Host(kFileW).parent_path();
  size_t files = 0;
  // A successful write must leave a.ini as the folder's only entry.
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(e.path().filename(), "a.ini");  // no temporary left behind
  }
  EXPECT_EQ(files, 1u);

  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\missing\\b.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The failed write must not create the missing folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(sys_.Host(u"C:\\missing")));

  // Only the file loses its write permission and the folder stays writable, so the call must
  // respect the file's own setting even if it replaces the file as a whole.
  std::filesystem::permissions(sys_.Host(kFileW), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"3", kFileW));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Content(), "[S]\nk=2\n");
}

// A struct is stored as two hex digits per byte, followed by one byte holding the low 8 bits of
// the sum. The 4 bytes here give 10 digits.
TEST_F(ProfileWriteTest, StructIsHexWithACheckSum) {
  const BYTE data[] = {0x01, 0xAB, 0xFF, 0x10};
  ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"blob", data, sizeof data, kFileW));
  EXPECT_EQ(Get(u"S", u"blob"), u"01ABFF10BB");  // 0x01+0xAB+0xFF+0x10 = 0x1BB
  BYTE back[4] = {};
  ASSERT_TRUE(GetPrivateProfileStructW(u"S", u"blob", back, sizeof back, kFileW));
  EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(data, data + 4));

  // Zero bytes are not the same as no key: the entry exists and holds only the check sum of
  // nothing, "00".
  ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"empty", data, 0, kFileW));
  EXPECT_EQ(Get(u"S", u"empty"), u"00");
  EXPECT_TRUE(GetPrivateProfileStructW(u"S", u"empty", nullptr, 0, kFileW));

  // A null data pointer deletes the key.
  ASSERT_TRUE(WritePrivateProfileStructW(u"S", u"blob", nullptr, 0, kFileW));
  EXPECT_EQ(Get(u"S", u"blob"), u"(none)");
  EXPECT_FALSE(WritePrivateProfileStructW(u"S", nullptr, nullptr, 0, kFileW));  // never the whole section
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Get(u"S", u"empty"), u"00");
}

TEST_F(ProfileWriteTest, StructReadRefusesDamagedText) {
  // Two bytes need exactly 6 digits: 01 + AB = AC, so "01ABAC" is valid. "01AB" has 4 digits and
  // "01ABAC00" has 8, and "0xABAC" has the right length but "x" is not a digit.
  Write("[S]\nok=01abac\nsum=01ABAD\nshort=01AB\nlong=01ABAC00\nnothex=0xABAC\n");
  struct Case {
    const char16_t* key;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {u"ok", TRUE, ERROR_SUCCESS},  // lower case digits are read too
      {u"sum", FALSE, ERROR_INVALID_DATA},
      {u"short", FALSE, ERROR_INVALID_DATA},
      {u"long", FALSE, ERROR_INVALID_DATA},
      {u"nothex", FALSE, ERROR_INVALID_DATA},
      {u"missing", FALSE, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // The 0x55 filling shows whether a refused read wrote to the caller's buffer.
    BYTE out[2] = {0x55, 0x55};
    EXPECT_EQ(GetPrivateProfileStructW(u"S", c.key, out, 2, kFileW), c.ok);
    EXPECT_EQ(GetLastError(), c.error);
    if (c.ok) {
      EXPECT_EQ(out[0], 0x01);
      EXPECT_EQ(out[1], 0xAB);
    } else {
      EXPECT_EQ(out[0], 0x55);  // untouched
    }
  }
}

}  // namespace

namespace {

// A write reads the whole file, changes it and puts it back, so two writers that overlapped
// without a lock could each drop the other's key. Four threads write 20 keys each, from "kaa" to
// "kdt", and no two write the same one.
TEST_F(ProfileWriteTest, ConcurrentWritersLoseNoKey) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 20; ++i) {
        const std::u16string key = u"k" + std::u16string(1, char16_t(u'a' + t)) + std::u16string(1, char16_t(u'a' + i));
        WritePrivateProfileStringW(u"S", key.c_str(), u"1", kFileW);
      }
    });
  }
  // All writers must be done before the section is read.
  for (auto& th : threads) th.join();
  char16_t buffer[1024];
  const DWORD n = GetPrivateProfileSectionW(u"S", buffer, 1024, kFileW);
  // Each entry ends in one NUL, so counting NULs counts the keys. An entry such as "kaa=1" takes 6
  // characters, so 80 of them need 480 and fit the buffer uncut.
  EXPECT_EQ(std::count(buffer, buffer + n, u'\0'), 80);
}

}  // namespace

namespace {

// Covers the list of section names, and the wide section read with its cutting.
class ProfileSectionNamesTest : public ::testing::Test {
 protected:
  void Write(std::string_view text) { compat::testing::WriteHostFile(sys_.Host(kFileW), text); }
  compat::testing::TestSystem sys_;
};

TEST_F(ProfileSectionNamesTest, ListsEachNameOnceInFileOrder) {
  Write("top=1\n[]\n[DME,1]\nbin.merge=1\n  [ Second ]  \n; [Comment]\n[dme,1]\n[Sekt\xe9]\n[Open\n[ ]\n");
  char16_t buffer[64];
  std::fill(std::begin(buffer), std::end(buffer), u'X');
  const DWORD n = GetPrivateProfileSectionNamesW(buffer, 64, kFileW);
  // "[Open" without "]" still names a section; "[]" is left out, as an
  // empty name would end the list early for a reader.
  const std::u16string want(u"DME,1\0Second\0Sekt\u00e9\0Open\0", 24);
  ASSERT_EQ(n, want.size());
  EXPECT_EQ(std::u16string(buffer, n), want);
  EXPECT_EQ(buffer[n], u'\0');
  // Only one NUL follows a list that fits, and the rest of the buffer is left alone.
  EXPECT_EQ(buffer[n + 1], u'X');
}

TEST_F(ProfileSectionNamesTest, CutListEndsInTwoNulsAndReturnsSizeMinusTwo) {
  Write("[Alpha]\n[Beta]\n");  // full list: "Alpha\0Beta\0\0", 11 characters returned
  struct Case {
    DWORD size;
    DWORD want;
    std::u16string head;
  } cases[] = {
      {13, 11, std::u16string(u"Alpha\0Beta\0\0", 12)},
      {12, 11, std::u16string(u"Alpha\0Beta\0\0", 12)},
      {11, 9, std::u16string(u"Alpha\0Bet\0\0", 11)},
      {7, 5, std::u16string(u"Alpha\0\0", 7)},
      {4, 2, std::u16string(u"Al\0\0", 4)},
      {2, 0, std::u16string(u"\0\0", 2)},
  };
  for (const auto& c : cases) {
    std::u16string buffer(c.size + 3, u'X');
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer.data(), c.size, kFileW), c.want) << c.size;
    EXPECT_EQ(buffer.substr(0, c.head.size()), c.head) << c.size;
    EXPECT_EQ(buffer.substr(c.size), u"XXX") << "written past nSize " << c.size;
  }
  // With room for one character a single NUL is written, and the second X guards the place behind
  // it.
  char16_t one[2] = {u'X', u'X'};
  EXPECT_EQ(GetPrivateProfileSectionNamesW(one, 1, kFileW), 0u);
  EXPECT_EQ(one[0], u'\0');
  EXPECT_EQ(one[1], u'X');
  EXPECT_EQ(GetPrivateProfileSectionNamesW(nullptr, 10, kFileW), 0u);
}

TEST_F(ProfileSectionNamesTest, MissingOrEmptyFileGivesAnEmptyList) {
  // The cast gives both elements one type; with a bare nullptr the loop's list type could not be
  // deduced.
  for (const char16_t* file : {u"C:\\conf\\none.ini", static_cast<const char16_t*>(nullptr)}) {
    char16_t buffer[4] = {u'X', u'X', u'X', u'X'};
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 4, file), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[1], u'\0');
  }
  // A file with entries but no header has no section names either.
  Write("no=sections\n");
  char16_t buffer[4] = {u'X', u'X', u'X', u'X'};
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 4, kFileW), 0u);
  EXPECT_EQ(buffer[1], u'\0');
}

TEST_F(ProfileSectionNamesTest, WideSectionIsCutLikeTheNarrowOne) {
  // The full list takes 14 + 9 + 1 = 24 characters, since the blanks around "=" are dropped. Size
  // 20 keeps 18, the first entry and "noeq"; size 10 keeps 8, "bin.merg". Two X beyond each size
  // guard the end.
  Write("[DME,1]\nbin.merge = 0x0 \nnoequals\n");
  std::u16string buffer(26, u'X');
  EXPECT_EQ(GetPrivateProfileSectionW(u"dme,1", buffer.data(), 24, kFileW), 23u);  // just fits
  EXPECT_EQ(buffer, std::u16string(u"bin.merge=0x0\0noequals\0\0XX", 26));
  buffer.assign(22, u'X');
  EXPECT_EQ(GetPrivateProfileSectionW(u"dme,1", buffer.data(), 20, kFileW), 18u);
  EXPECT_EQ(buffer, std::u16string(u"bin.merge=0x0\0noeq\0\0XX", 22));
  buffer.assign(12, u'X');
  EXPECT_EQ(GetPrivateProfileSectionW(u"DME,1", buffer.data(), 10, kFileW), 8u);
  EXPECT_EQ(buffer, std::u16string(u"bin.merg\0\0XX", 12));
}

}  // namespace
