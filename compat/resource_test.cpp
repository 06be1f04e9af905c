/*
 * Checks resource modules at three depths. The fixture tests write module text into a simulated
 * driver directory, load it through LoadLibraryExW and read it back with the resource and string
 * functions. The parse tests hand text straight to ParseResourceModule, where a null image
 * together with the recognised flag separates a broken module from a foreign file. The last tests
 * register module text under a full path with AddFakeResourceModule. A payload file has to be in
 * place before its module is loaded, and the last error is shared state, which the tests reset
 * where an old value could pass for a new one.
 */
#include "compat/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/module.h"
#include "compat/testing/resource.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::WriteHostFile;

// Has no trailing separator; its users add one. The message expected in
// MalformedModuleFailsToLoadWithItsLine spells this path out again, so the two must change
// together.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

// Size and data come from separate calls. A null data pointer gives an empty vector, so a failed
// load looks the same as an empty resource here; the test that reads empty data therefore checks
// LoadResource separately.
std::vector<BYTE> Bytes(HMODULE module, HRSRC resource) {
  const DWORD size = SizeofResource(module, resource);
  const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  if (!p) return {};
  return std::vector<BYTE>(p, p + size);
}

// A view with an explicit length keeps embedded NULs, as in ("abc\0", 4), which gives four bytes.
// A bare literal stops at its first NUL.
std::vector<BYTE> Of(std::string_view s) { return std::vector<BYTE>(s.begin(), s.end()); }

// Owns the simulated system and the modules loaded in it. Handles returned by Load are released in
// TearDown, which googletest runs before the members are destroyed, so sys_ still exists at that
// point.
class ResourceTest : public ::testing::Test {
 protected:
  void Place(std::u16string_view file, std::string_view text) {
    WriteHostFile(sys_.Host(std::u16string(kDriverDir) + u"\\" + std::u16string(file)), text);
  }
  // Records successful loads only, so that TearDown drops one reference per load; a failed load
  // returns null for the test to examine.
  HMODULE Load(std::u16string_view file) {
    HMODULE h = LoadLibraryExW(std::u16string(file).c_str(), nullptr, 9);
    if (h) loaded_.push_back(h);
    return h;
  }
  void TearDown() override {
    for (HMODULE h : loaded_) FreeLibrary(h);
  }

  compat::testing::TestSystem sys_;
  std::vector<HMODULE> loaded_;
};

// Shared sample that covers the payload kinds and the lenient parts of the syntax. Its first line
// ends in CR LF and the others in LF. Backslashes are doubled so that the module parser, not the
// C++ compiler, decodes the escapes. "END" and "#" inside the LINES block are data, because just
// "~~" closes it. The FILE statement means a test must write the payload file before loading this
// text, or the load fails.
constexpr char kModule[] =
    "KPRESOURCE 1\r\n"
    "# strings of the test module\n"
    "STRINGTABLE\n"
    "  0     \"zero\"\n"
    "  17    \"Paper \" \"Size\"   # two texts joined\n"
    "  0x20  \"tab\\there \\u00e9\\\"q\\\"\"\n"
    "  40    \"\"\n"
    "  65535 \"last\"\n"
    "END\n"
    "\n"
    "RESOURCE RCDATA 5 TEXT \"abc\\0\"\n"
    "RESOURCE RCDATA \"Named\" UTF16 \"A\\u00e9\"\n"
    "RESOURCE BITMAP 24257 HEX\n"
    "  42 4d 00ff  # comment\n"
    "  7F\n"
    "END\n"
    "RESOURCE \"LAYOUT\" \"MainPage\" BASE64\n"
    "  AAEC/w==\n"
    "END\n"
    "RESOURCE DIALOG 100 LINES ~~\n"
    "  first # not a comment\n"
    "END\n"
    "~~\n"
    "RESOURCE 300 7 FILE \"pic.BIN\"\n"
    "RESOURCE GROUP_ICON 3045 HEX\n"
    "END\n";

// Checks the decoded bytes and the case rules together: the module is placed as res.dll and loaded
// as RES.DLL, and the payload is written as Pic.bin while the module asks for pic.BIN.
TEST_F(ResourceTest, LoadsAModuleAndFindsEachKindOfPayload) {
  Place(u"res.dll", kModule);
  WriteHostFile(sys_.Host(std::u16string(kDriverDir) + u"\\Pic.bin"), std::string("\x01\x02\x03", 3));
  HMODULE h = Load(u"RES.DLL");
  ASSERT_NE(h, nullptr) << GetLastError() << " " << compat::LastResourceModuleError();
  // The module is data, so looking up an exported function in it finds nothing, even though the
  // handle is a valid one.
  EXPECT_EQ(GetProcAddress(h, "DllMain"), nullptr);

  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    std::vector<BYTE> bytes;
  };
  // Some resources appear twice under different spellings: type 10 is RT_RCDATA, and "#24257" is
  // the same name as the integer 24257. The base64 text AAEC/w== decodes in two groups: AAEC gives
  // 00 01 02, and /w== gives the single byte ff.
  const Case cases[] = {
      {RT_RCDATA, MAKEINTRESOURCEW(5), Of(std::string_view("abc\0", 4))},
      {RT_RCDATA, u"named", {'A', 0, 0xE9, 0}},
      {MAKEINTRESOURCEW(10), u"NAMED", {'A', 0, 0xE9, 0}},
      {RT_BITMAP, MAKEINTRESOURCEW(24257), {0x42, 0x4d, 0x00, 0xff, 0x7f}},
      {RT_BITMAP, u"#24257", {0x42, 0x4d, 0x00, 0xff, 0x7f}},
      {u"layout", u"mainpage", {0x00, 0x01, 0x02, 0xff}},
      {RT_DIALOG, MAKEINTRESOURCEW(100), Of("  first # not a comment\nEND\n")},
      {MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(7), {1, 2, 3}},
      {RT_GROUP_ICON, MAKEINTRESOURCEW(3045), {}},
  };
  for (const auto& c : cases) {
    HRSRC r = FindResourceW(h, c.name, c.type);
    ASSERT_NE(r, nullptr) << testing::PrintToString(c.bytes);
    EXPECT_EQ(Bytes(h, r), c.bytes);
    EXPECT_NE(LoadResource(h, r), nullptr);  // empty data is still a handle
  }
}

// Pins which of the three errors applies: the module is judged first, then the type, then the
// name.
TEST_F(ResourceTest, MissingResourcesNameTheirReason) {
  Place(u"res.dll", kModule);
  WriteHostFile(sys_.Host(std::u16string(kDriverDir) + u"\\pic.bin"), "x");
  HMODULE h = Load(u"res.dll");
  ASSERT_NE(h, nullptr) << compat::LastResourceModuleError();
  struct Case {
    HMODULE module;
    LPCWSTR type;
    LPCWSTR name;
    DWORD error;
  };
  // The icon case uses a name that exists as a bitmap, and the "OTHER" case one that exists under
  // "LAYOUT"; both must still report the type. A "#" with no digits is not an id. A null name or
  // type is the integer id 0, which matches nothing because the format refuses 0.
  const Case cases[] = {
      {h, RT_BITMAP, MAKEINTRESOURCEW(1), ERROR_RESOURCE_NAME_NOT_FOUND},
      {h, RT_ICON, MAKEINTRESOURCEW(24257), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {h, u"OTHER", u"MAINPAGE", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {h, RT_RCDATA, u"#", ERROR_RESOURCE_NAME_NOT_FOUND},
      {h, RT_RCDATA, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {h, nullptr, MAKEINTRESOURCEW(5), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {nullptr, RT_RCDATA, MAKEINTRESOURCEW(5), ERROR_RESOURCE_DATA_NOT_FOUND},
      {GetModuleHandleW(u"kernel32.dll"), RT_RCDATA, MAKEINTRESOURCEW(5), ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Several neighbouring cases expect the same error, so without this reset a call that set none
    // would pass on the value left by the case before it.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr) << c.error;
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Both modules hold the same type and name, so a handle can be told apart only by the module it
// came from.
TEST_F(ResourceTest, ResourceHandlesBelongToTheirModule) {
  Place(u"a.dll", "KPRESOURCE 1\nRESOURCE RCDATA 1 TEXT \"a\"\n");
  Place(u"b.dll", "KPRESOURCE 1\nRESOURCE RCDATA 1 TEXT \"bb\"\n");
  HMODULE a = Load(u"a.dll");
  HMODULE b = Load(u"b.dll");
  ASSERT_TRUE(a && b);
  HRSRC ra = FindResourceW(a, MAKEINTRESOURCEW(1), RT_RCDATA);
  ASSERT_NE(ra, nullptr);
  SetLastError(0);
  EXPECT_EQ(LoadResource(b, ra), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SizeofResource(b, ra), 0u);
  // An address one byte past a real handle must be refused too: a handle has to match a resource
  // of the module exactly, not merely point near one.
  EXPECT_EQ(SizeofResource(a, reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(ra) + 1)), 0u);
  EXPECT_EQ(LoadResource(a, nullptr), nullptr);
  // The refused calls above leave the handle usable with its own module. The size 1 is that of
  // "a"; the resource in b.dll would give 2.
  EXPECT_EQ(SizeofResource(a, ra), 1u);
  EXPECT_EQ(LockResource(nullptr), nullptr);
}

// Block numbers are id / 16 + 1, so 17 and 31 fall in block 2 and 32 in block 3. Block 1 would
// cover ids 0..15, of which the table has none, so it is not found rather than returned as sixteen
// empty strings.
TEST_F(ResourceTest, StringTableIsAlsoAnsweredInBlocks) {
  Place(u"res.dll", "KPRESOURCE 1\nSTRINGTABLE\n17 \"ab\"\n31 \"c\"\n32 \"z\"\nEND\n");
  HMODULE h = Load(u"res.dll");
  ASSERT_NE(h, nullptr) << compat::LastResourceModuleError();
  // Block 2 holds ids 16..31: id 17 is slot 1, id 31 slot 15.
  std::vector<BYTE> want = {0, 0, 2, 0, 'a', 0, 'b', 0};
  // Unused slots still take a zero length WORD, which keeps later slots in position. Slots 2..14
  // add 26 bytes, making the block 8 + 26 + 4 = 38 bytes long.
  for (int slot = 2; slot < 15; ++slot) want.insert(want.end(), {0, 0});
  want.insert(want.end(), {1, 0, 'c', 0});
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(2), RT_STRING);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Bytes(h, r), want);
  EXPECT_NE(FindResourceW(h, MAKEINTRESOURCEW(3), RT_STRING), nullptr);
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
}

TEST_F(ResourceTest, LoadStringFollowsThePlatformRules) {
  Place(u"res.dll", kModule);
  WriteHostFile(sys_.Host(std::u16string(kDriverDir) + u"\\pic.bin"), "x");
  HMODULE h = Load(u"res.dll");
  ASSERT_NE(h, nullptr) << compat::LastResourceModuleError();

  WCHAR buffer[64];
  EXPECT_EQ(LoadStringW(h, 17, buffer, 64), 10);
  EXPECT_EQ(std::u16string(buffer), u"Paper Size");
  // The result counts UTF-16 units after the escapes are decoded: "tab", a tab, "here", a blank,
  // one unit for the accented letter and the quoted q make 13.
  EXPECT_EQ(LoadStringW(h, 0x20, buffer, 64), 13);
  EXPECT_EQ(std::u16string(buffer), u"tab\there \u00e9\"q\"");
  EXPECT_EQ(LoadStringW(h, 0, buffer, 64), 4);
  EXPECT_EQ(LoadStringW(h, 65535, buffer, 64), 4);

  // Truncation keeps size - 1 units and a NUL.
  buffer[5] = u'X';
  // The 'X' put at index 5 beforehand shows that the call itself writes the terminator there: five
  // units of "Paper" and then the NUL fill the six places.
  EXPECT_EQ(LoadStringW(h, 17, buffer, 6), 5);
  EXPECT_EQ(std::u16string(buffer), u"Paper");
  // With size 1 there is room for the NUL alone, so the result is 0 although the string exists.
  EXPECT_EQ(LoadStringW(h, 17, buffer, 1), 0);
  EXPECT_EQ(buffer[0], 0);

  // Size 0: a read-only pointer into the module and the length.
  LPCWSTR direct = nullptr;
  // With size 0 the buffer argument is really the address of a pointer variable, hence the cast.
  // The string is then compared by its returned length, not by a terminator.
  EXPECT_EQ(LoadStringW(h, 17, reinterpret_cast<LPWSTR>(&direct), 0), 10);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, 10), u"Paper Size");
  LPCWSTR again = nullptr;
  LoadStringW(h, 17, reinterpret_cast<LPWSTR>(&again), 0);
  // Equal pointers show that the text is kept in the module and not rebuilt in a temporary buffer
  // for each call.
  EXPECT_EQ(again, direct);

  // Missing, empty and out-of-range ids give 0 and an empty buffer.
  for (UINT id : {1u, 40u, 65536u + 17u}) {
    // The filler proves that a failed call empties the buffer. Id 65536 + 17 would find "Paper
    // Size" if it were cut to 16 bits, so it must count as missing. Id 40 is in the table with an
    // empty text, and is expected to report the same error as an absent id.
    buffer[0] = u'X';
    SetLastError(0);
    EXPECT_EQ(LoadStringW(h, id, buffer, 64), 0) << id;
    EXPECT_EQ(buffer[0], 0) << id;
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << id;
  }
  EXPECT_EQ(LoadStringW(nullptr, 17, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  EXPECT_EQ(LoadStringW(h, 17, nullptr, 64), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadStringW(h, 17, buffer, -1), 0);
}

TEST_F(ResourceTest, MalformedModuleFailsToLoadWithItsLine) {
  Place(u"bad.dll", "KPRESOURCE 1\nSTRINGTABLE\n1 \"ok\"\n2 oops\nEND\n");
  SetLastError(0);
  EXPECT_EQ(Load(u"bad.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  EXPECT_EQ(compat::LastResourceModuleError(),
            "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\bad.dll: line 4: a string: 'oops' is not quoted");

  Place(u"nofile.dll", "KPRESOURCE 1\nRESOURCE BITMAP 1 FILE \"gone.bmp\"\n");
  // The module file itself exists here; the error code reports its missing payload file, and the
  // message points to the RESOURCE statement that named it.
  EXPECT_EQ(Load(u"nofile.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_NE(compat::LastResourceModuleError().find("line 2: payload file 'gone.bmp': not found"), std::string::npos)
      << compat::LastResourceModuleError();

  // Not of this format at all: left to other loaders, none of which takes it.
  Place(u"other.dll", "MZ\x90\0");
  // The error differs from ERROR_BAD_FORMAT above: that code is for files that begin as resource
  // modules and then break a rule, while this file was never claimed as one.
  EXPECT_EQ(Load(u"other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

// Compares whole messages, so rewording one in the parser means changing it here as well. The
// messages carry no file name, because the parser is given text and not a path.
TEST(ResourceParseTest, RefusesWhatBreaksTheFormat) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A block that is never closed is reported at the line that opened it, bad content at its own
  // line. "A===" has a valid length of four but too much padding, and "AA==" ends the data even
  // when more lines follow. The duplicate case writes one pair in two ways: RCDATA is type 10, and
  // "a" equals "A".
  const Case cases[] = {
      {"KPRESOURCE", "line 1: the first line must be 'KPRESOURCE 1'"},
      {"KPRESOURCE 2\n", "line 1: unsupported format version '2'"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"a\"\n", "line 2: STRINGTABLE without END"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"a\"\n1 \"b\"\nEND\n", "line 4: string id 1 appears twice"},
      {"KPRESOURCE 1\nSTRINGTABLE\n65536 \"a\"\nEND\n", "line 3: a string id must be a number 0..65535, not '65536'"},
      {"KPRESOURCE 1\nSTRINGTABLE\n-1 \"a\"\nEND\n", "line 3: a string id must be a number 0..65535, not '-1'"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"a\\q\"\nEND\n", "line 3: unknown escape \\q"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"a\nEND\n", "line 3: unterminated string"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"\\xff\"\nEND\n", "line 3: a string is not valid UTF-8"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"\\ud800\"\nEND\n", "line 3: \\u of a surrogate"},
      {"KPRESOURCE 1\nSTRINGTABLE\n1 \"a\"b\nEND\n", "line 3: a blank must follow a closing quote"},
      {"KPRESOURCE 1\nSTRINGTABLE x\n", "line 2: STRINGTABLE takes nothing after it"},
      {"KPRESOURCE 1\nBOGUS\n", "line 2: unknown statement 'BOGUS'"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1\n", "line 2: RESOURCE needs a type, a name and a payload"},
      {"KPRESOURCE 1\nRESOURCE PICTURE 1 TEXT \"a\"\n", "line 2: unknown resource type 'PICTURE' (quote a custom type)"},
      {"KPRESOURCE 1\nRESOURCE STRING 1 TEXT \"a\"\n",
       "line 2: strings belong in a STRINGTABLE, not in a STRING resource"},
      {"KPRESOURCE 1\nRESOURCE 6 1 TEXT \"a\"\n", "line 2: strings belong in a STRINGTABLE, not in a STRING resource"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 0 TEXT \"a\"\n", "line 2: a resource name must not be 0"},
      {"KPRESOURCE 1\nRESOURCE RCDATA \"#5\" TEXT \"a\"\n",
       "line 2: a quoted name must not begin with '#' (write the number)"},
      {"KPRESOURCE 1\nRESOURCE RCDATA \"\" TEXT \"a\"\n", "line 2: an empty resource name"},
      {"KPRESOURCE 1\nRESOURCE RCDATA \"a\" TEXT \"x\"\nRESOURCE 10 \"A\" TEXT \"y\"\n",
       "line 3: a resource of this type and name appears twice"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 TEXT a\n", "line 2: TEXT: 'a' is not quoted"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 JPEG\n", "line 2: unknown payload 'JPEG' (TEXT, UTF16, HEX, BASE64, LINES or FILE)"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 HEX\n0g\nEND\n", "line 3: '0g' is not hex digit pairs"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 HEX\n012\nEND\n", "line 3: '012' is not hex digit pairs"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 HEX\n00\n", "line 2: HEX without END"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 HEX x\n", "line 2: HEX takes nothing after it"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 BASE64\nAAE\nEND\n", "line 3: base64 text whose length is not a multiple of 4"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 BASE64\nA=AA\nEND\n", "line 3: base64 '=' before the end"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 BASE64\nAA==\nAAAA\nEND\n", "line 4: base64 '=' before the end"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 BASE64\nA===\nEND\n", "line 3: base64 '=' before the end"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 BASE64\nAA*A\nEND\n", "line 3: 'AA*A' is not base64"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 LINES EOT\nabc\n", "line 2: LINES without its end marker 'EOT'"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 FILE \"..\\\\x.bin\"\n", "line 2: FILE takes a plain file name, not '..\\x.bin'"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 FILE \"C:x.bin\"\n", "line 2: FILE takes a plain file name, not 'C:x.bin'"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 FILE \"a/b\"\n", "line 2: FILE takes a plain file name, not 'a/b'"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 FILE \"x.bin\"\n", "line 2: payload file 'x.bin': refused by the test"},
      {"KPRESOURCE 1\nRESOURCE RCDATA 1 TEXT \"a\x01\"\n", "line 2: control character in a string"},
  };
  // Stands in for reading payload files and always refuses. Just the plain name x.bin gets as far
  // as this reader; the names with a folder or a colon are rejected before it is called, which
  // their different message shows.
  const compat::ResourcePayloadReader reader = [](const std::string&, std::vector<BYTE>&, bool&, std::string& error) {
    error = "refused by the test";
    return false;
  };
  for (const auto& c : cases) {
    // Starts as false so that the parser has to set it: a broken module must still be recognised,
    // or the loader would treat it as some other kind of file.
    bool recognised = false;
    std::string error;
    EXPECT_EQ(compat::ParseResourceModule(c.text, reader, recognised, error), nullptr) << c.text;
    EXPECT_TRUE(recognised) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ResourceParseTest, OtherFilesAreNotRecognised) {
  // The first word must match exactly and start at the first byte, so a longer word or a leading
  // blank is foreign. The ELF literal is split because E is a hexadecimal digit and would
  // otherwise be read as part of the \x7f escape.
  for (const char* text : {"", "KPRES 1\n", "KPRESOURCES 1\n", " KPRESOURCE 1\n", "\x7f" "ELF"}) {
    // Both outputs start with the opposite of the expected values, which proves that the parser
    // writes them even when it does not take the text.
    bool recognised = true;
    std::string error = "x";
    EXPECT_EQ(compat::ParseResourceModule(text, nullptr, recognised, error), nullptr) << text;
    EXPECT_FALSE(recognised) << text;
    EXPECT_EQ(error, "") << text;
  }
  bool recognised = false;
  std::string error;
  // The first line alone, without a line feed, is a complete module with no resources. No payload
  // reader is needed, since nothing here names a file.
  auto image = compat::ParseResourceModule("\xEF\xBB\xBFKPRESOURCE 1", nullptr, recognised, error);
  ASSERT_NE(image, nullptr) << error;
  EXPECT_TRUE(image->resources().empty());
}

TEST(FakeResourceModuleTest, LoadedByItsFullPathOnly) {
  compat::testing::TestSystem sys;
  std::string error;
  const std::u16string path = u"C:\\Windows\\System32\\en-US\\printui.dll.mui";
  ASSERT_TRUE(compat::AddFakeResourceModule(sys->modules(), path,
                                            "KPRESOURCE 1\nSTRINGTABLE\n15382 \"%1 Printing Preferences\"\nEND\n", error))
      << error;
  // Finds the registered path although the case and the slashes differ from it.
  HMODULE m = LoadLibraryExW(u"c:/windows/system32/EN-US/PRINTUI.DLL.MUI", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LoadLibraryW(path.c_str()), m);  // one module, two references
  WCHAR buffer[64];
  EXPECT_EQ(LoadStringW(m, 15382, buffer, 64), 23);
  EXPECT_EQ(std::u16string(buffer), u"%1 Printing Preferences");
  WCHAR file[128];
  ASSERT_GT(GetModuleFileNameW(m, file, 128), 0u);
  // The name reported is the spelling used by the first load, neither the registered path nor the
  // spelling of the second load.
  EXPECT_EQ(std::u16string(file), u"c:/windows/system32/EN-US/PRINTUI.DLL.MUI");
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));
  // The two loads gave two references, so a third release has nothing left to drop and must fail.
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(LoadLibraryW(u"printui.dll.mui"), nullptr);  // not by its bare name
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\de-DE\\printui.dll.mui"), nullptr);
  {
    compat::testing::TestSystem other;  // fakes belong to their System
    // The fake is still registered in sys, but while the inner system exists, loads are answered
    // from that one, where nothing was added.
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
  }
}

TEST(FakeResourceModuleTest, RefusesBadTextsAndPaths) {
  compat::testing::TestSystem sys;
  std::string error;
  EXPECT_FALSE(compat::AddFakeResourceModule(sys->modules(), u"C:\\x.dll", "not a module", error));
  // ParseResourceModule leaves the error empty for text it does not recognise; registering a fake
  // must give a message even then.
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(compat::AddFakeResourceModule(sys->modules(), u"C:\\x.dll", "KPRESOURCE 1\nSTRINGTABLE\n1 \"a\"\n", error));
  EXPECT_NE(error.find("line"), std::string::npos) << error;
  // No a.bmp has been placed, and the registration fails as a whole instead of keeping a resource
  // without bytes.
  EXPECT_FALSE(compat::AddFakeResourceModule(sys->modules(), u"C:\\x.dll",
                                             "KPRESOURCE 1\nRESOURCE BITMAP 1 FILE \"a.bmp\"\n", error));
  const char* ok = "KPRESOURCE 1\nSTRINGTABLE\n1 \"a\"\nEND\n";
  // The text is valid from here on, so the path alone decides: a bare name and a path with ".."
  // are refused, while a full path on another drive is accepted without its folder being created
  // first.
  EXPECT_FALSE(compat::AddFakeResourceModule(sys->modules(), u"x.dll", ok, error));
  EXPECT_FALSE(compat::AddFakeResourceModule(sys->modules(), u"C:\\Windows\\..\\x.dll", ok, error));
  EXPECT_TRUE(compat::AddFakeResourceModule(sys->modules(), u"D:\\Lang\\x.dll", ok, error)) << error;
}

}  // namespace
