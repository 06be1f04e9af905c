/*
 * Drives the Win32 file functions with Windows paths and compares their results, last errors and
 * file contents with what lies on the host below a TestSystem's root. The tests set files up
 * either through the API or straight on the host, act through the API, then look from the other
 * side. The last error is shared by all calls of a thread, so a test reads it before it makes
 * another API call. Each test declares its TestSystem ahead of its handles, so that C++ closes the
 * handles first and the system goes last.
 */
#include "compat/fileapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/handle_table.h"
#include "compat/memory.h"
#include "compat/sddl.h"
#include "compat/shell_files.h"
#include "compat/testing/test_system.h"
#include "compat/timeapi.h"

namespace {

namespace fs = std::filesystem;
using compat::testing::TestSystem;

// Turns characters from 0x80 up into '?', so U+00E9 and U+00C9 come out alike. That is enough for
// failure messages, but a test that compares narrowed names, as the enumeration tests do, must use
// ASCII names.
std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

// Closes the handle at the end of the scope.
class Handle {
 public:
  // Takes ownership of whatever an open returned, INVALID_HANDLE_VALUE included, so a failed open
  // can be wrapped without a check. The constructor calls no API, which leaves the last error of
  // the open readable after the wrapping.
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Reset(); }
  // Copying is deleted because two owners of one handle would both close it, and the second close
  // would hit a value that is no longer this file's.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Closes the old handle before it stores the new one. An argument such as Open(...) is evaluated
  // earlier still, so the new open competes with the old handle's share mode; call Reset() without
  // an argument first when both name the same file.
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  // INVALID_HANDLE_VALUE stands for owning nothing. A null handle would count as owned and be
  // passed to CloseHandle.
  HANDLE h_;
};

HANDLE Open(std::u16string_view path, DWORD access, DWORD share, DWORD disposition,
            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  // A string_view need not end in a NUL, while CreateFileW reads up to one, so the path is copied
  // into a string that has it.
  const std::u16string p(path);
  return CreateFileW(p.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// Reads from the current file pointer in pieces of at most 64 bytes and leaves the pointer at the
// end. Eleven bytes take two calls: one gives 11, the next succeeds with 0 and ends the loop. A
// failing read ends it too, so a handle without read access yields an empty text and no error
// report.
std::string ReadAll(HANDLE h) {
  std::string out;
  char buf[64];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  return out;
}

// A short write counts as failure even if WriteFile itself succeeds, so callers that expect a
// partial write call WriteFile directly and look at the count.
bool WriteText(HANDLE h, std::string_view text) {
  DWORD n = 0;
  return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr) && n == text.size();
}

// Creates a file through the API with the given content.
void MakeFile(std::u16string_view path, std::string_view text) {
  // Opens with share mode 0, so this fails while another handle with data access to the file is
  // open. An ASSERT leaves just this function: the failure is recorded, but the calling test goes
  // on.
  Handle h(Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid()) << Narrow(path) << " error " << GetLastError();
  ASSERT_TRUE(WriteText(h.get(), text));
}

std::string ReadFileText(std::u16string_view path) {
  Handle h(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  // The error number becomes part of the returned text, so a comparison with the expected content
  // fails and prints the reason, for example "<open failed 32>". The open grants read sharing
  // alone and is therefore refused while a writer still has the file open.
  if (!h.valid()) return "<open failed " + std::to_string(GetLastError()) + ">";
  return ReadAll(h.get());
}

// ---------------------------------------------------------------------------
// Paths

TEST(FileApiPathTest, WindowsSpellingsReachTheSameHostFile) {
  TestSystem sys;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  MakeFile(u"c:\\Data\\Report.txt", "abc");
  // The drive folder is named in upper case, the rest as given.
  EXPECT_EQ(ReadHostFile(sys->root() / "C" / "Data" / "Report.txt"), "abc");

  const char16_t* spellings[] = {
      u"C:\\Data\\Report.txt",       u"C:/Data/Report.txt",   u"c:\\data\\REPORT.TXT",
      u"C:\\DATA/report.TXT",        u"\\Data\\Report.txt",   u"Data\\Report.txt",
      u"C:\\Data\\.\\x\\..\\Report.txt", u"C:\\..\\..\\Data\\Report.txt",
  };
  for (const char16_t* p : spellings) EXPECT_EQ(ReadFileText(p), "abc") << Narrow(p);
}

TEST(FileApiPathTest, ExistingNamesKeepTheirCaseAndNewOnesTakeTheGivenCase) {
  TestSystem sys;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  MakeFile(u"C:\\Data\\Report.txt", "old");

  // The path differs from the stored name in case alone. The open must find Report.txt and empty
  // it instead of making a second file next to it, which a host file system that respects case
  // would allow.
  Handle h(Open(u"C:\\DATA\\report.TXT", GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  h.Reset();
  MakeFile(u"C:\\DATA\\New.txt", "n");

  // The folder is listed on the host because a look-up through the API ignores case and could not
  // tell one file from two. Two names are expected: the old one in its first spelling and the new
  // one as given.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(sys->root() / "C" / "Data")) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"New.txt", "Report.txt"}));
  EXPECT_EQ(ReadHostFile(sys->root() / "C" / "Data" / "Report.txt"), "");
}

TEST(FileApiPathTest, DotDotNeverLeavesTheDriveFolder) {
  TestSystem sys;
  struct Case {
    const char16_t* path;
    fs::path expected;  // below the root
  };
  // In the second row the first ".." removes Windows and the other two find nothing left to
  // remove, giving C/x.txt. In the third row the drive stays D, so the "C" that follows is an
  // ordinary folder and the result is D/C/x.
  const Case cases[] = {
      {u"C:\\..\\..\\..\\etc\\passwd", fs::path("C") / "etc" / "passwd"},
      {u"C:\\Windows\\..\\..\\..\\x.txt", fs::path("C") / "x.txt"},
      {u"d:\\..\\C\\x", fs::path("D") / "C" / "x"},
      {u"..\\..\\y", fs::path("C") / "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(compat::ResolvePath(c.path), sys->root() / c.expected) << Narrow(c.path);

  // Repeats the climb with a real creation, since the table above checks ResolvePath alone and
  // CreateFileW has to end up at the same place.
  MakeFile(u"C:\\Windows\\..\\..\\..\\escape.txt", "e");
  EXPECT_EQ(ReadHostFile(sys->root() / "C" / "escape.txt"), "e");
}

TEST(FileApiPathTest, MappedPathsOfEachSpelling) {
  TestSystem sys;
  // Moves the current directory to another drive, so that the rows without a drive letter show
  // where their drive comes from. The folders are not created: mapping works on the text and does
  // not need them.
  sys->setCurrentDirectory(u"d:\\Work\\sub");
  struct Case {
    const char16_t* path;
    fs::path expected;  // below the root
  };
  // Network paths go below a folder named UNC, which ".." cannot leave either: "\\server\..\..\x"
  // drops server, has nothing more to drop and ends as UNC/x. For "..\..\..\q" the current
  // directory D:\Work\sub gives up sub and then Work, and the third step stays at D.
  const Case cases[] = {
      {u"C:\\a\\b.txt", fs::path("C") / "a" / "b.txt"},
      {u"c:/a//b.txt\\", fs::path("C") / "a" / "b.txt"},
      {u"e:", fs::path("E")},
      {u"C:\\", fs::path("C")},
      {u"C:\\.\\a\\.\\b", fs::path("C") / "a" / "b"},
      {u"C:\\a\\..\\..\\b", fs::path("C") / "b"},
      {u"C:\\a\\b\\..\\c\\..", fs::path("C") / "a"},
      {u"\\\\server\\share\\f.txt", fs::path("UNC") / "server" / "share" / "f.txt"},
      {u"\\\\server\\..\\..\\x", fs::path("UNC") / "x"},
      {u"\\top\\f", fs::path("D") / "top" / "f"},
      {u"y\\z", fs::path("D") / "Work" / "sub" / "y" / "z"},
      {u"..\\..\\..\\q", fs::path("D") / "q"},
      {u"C:\\Gr\u00fc\u00dfe\\\u65e5\u672c.txt",
       fs::path("C") / "Gr\xc3\xbc\xc3\x9f" "e" / "\xe6\x97\xa5\xe6\x9c\xac.txt"},
  };
  // MapPath and MapPathText give the same answer as a path and as host text. Both are checked on
  // each row so that a change to one cannot drift away from the other.
  for (const auto& c : cases) {
    EXPECT_EQ(sys->MapPath(c.path), sys->root() / c.expected) << Narrow(c.path);
    EXPECT_EQ(sys->MapPathText(c.path), (sys->root() / c.expected).native()) << Narrow(c.path);
  }

  // A root given with a final separator gets no second one.
  const fs::path rootDir = sys->root() / "other";
  compat::System slashed(fs::path(rootDir.native() + "/"));
  EXPECT_EQ(slashed.MapPathText(u"C:\\a"), rootDir.native() + "/C/a");
}

TEST(FileApiPathTest, ResolveMatchesEachExistingComponentWithoutRegardToCase) {
  TestSystem sys;
  // Written straight to the host, so the stored spelling does not depend on the functions under
  // test.
  WriteHostFile(sys->root() / "C" / "Program Files" / "Vendor" / "Data.BIN", "x");
  EXPECT_EQ(compat::ResolvePath(u"c:\\PROGRAM FILES\\vendor\\data.bin"),
            sys->root() / "C" / "Program Files" / "Vendor" / "Data.BIN");
  // Components after the first missing one are kept as given.
  EXPECT_EQ(compat::ResolvePath(u"C:\\program files\\NewDir\\File.Txt"),
            sys->root() / "C" / "Program Files" / "NewDir" / "File.Txt");
}

TEST(FileApiPathTest, ExactNamesWinAtEveryLevelAndTheRestFoldsInByteOrder) {
  TestSystem sys;
  const fs::path c = sys->root() / "C";
  // Dir and dir have to be two folders, so this test needs a host file system that tells case
  // apart. Both.txt holds a different text in each, which later shows which of the two an open
  // reached.
  WriteHostFile(c / "Tree" / "Dir" / "Only.txt", "upper dir");
  WriteHostFile(c / "Tree" / "dir" / "Both.txt", "lower dir");
  WriteHostFile(c / "Tree" / "Dir" / "Both.txt", "upper dir");
  WriteHostFile(c / "Tree" / "dir" / "Sub" / "Deep.txt", "deep");
  WriteHostFile(c / "Tree" / "dir" / "ab.TXT", "ab upper ext");
  WriteHostFile(c / "Tree" / "dir" / "AB.txt", "AB");
  struct Case {
    const char16_t* path;
    fs::path expected;  // below C
  };
  // For "C:\TREE\DIR\both.txt" no entry is spelled DIR, and of Dir and dir the first wins, because
  // 'D' (0x44) sorts before 'd' (0x64). A component once chosen is not reconsidered:
  // "Tree\Dir\Sub" stays as given and missing although Sub exists in the sibling dir.
  const Case cases[] = {
      // "dir" exists as given, so Only.txt is not looked for in "Dir".
      {u"C:\\Tree\\dir\\Only.txt", fs::path("Tree") / "dir" / "Only.txt"},
      {u"C:\\Tree\\Dir\\only.TXT", fs::path("Tree") / "Dir" / "Only.txt"},
      // "DIR" matches both folders: the first in byte order ("Dir").
      {u"C:\\TREE\\DIR\\both.txt", fs::path("Tree") / "Dir" / "Both.txt"},
      {u"C:\\tree\\dir\\both.txt", fs::path("Tree") / "dir" / "Both.txt"},
      {u"C:\\Tree\\dir\\SUB\\deep.TXT", fs::path("Tree") / "dir" / "Sub" / "Deep.txt"},
      {u"C:\\Tree\\Dir\\Sub\\Deep.txt", fs::path("Tree") / "Dir" / "Sub" / "Deep.txt"},
      {u"C:\\Tree\\dir\\ab.txt", fs::path("Tree") / "dir" / "AB.txt"},  // "AB.txt" < "ab.TXT"
      {u"C:\\Tree\\dir\\ab.TXT", fs::path("Tree") / "dir" / "ab.TXT"},
      // Missing components are kept as given, below the last match.
      {u"C:\\tree\\DIR\\New\\f.txt", fs::path("Tree") / "Dir" / "New" / "f.txt"},
      {u"C:\\tree\\dir\\sub\\New.txt", fs::path("Tree") / "dir" / "Sub" / "New.txt"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(compat::ResolvePath(k.path), c / k.expected) << Narrow(k.path);
    // Every call that looks the path up finds that file, or finds nothing.
    const bool exists = fs::exists(c / k.expected);
    // Whether the file exists is asked of the host, so the table needs no column for it.
    // Attributes, enumeration and opening are then held to the same answer, which keeps them on
    // one look-up rule.
    EXPECT_EQ(GetFileAttributesW(k.path) != INVALID_FILE_ATTRIBUTES, exists) << Narrow(k.path);
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(k.path, &data);
    EXPECT_EQ(find != INVALID_HANDLE_VALUE, exists) << Narrow(k.path);
    if (find != INVALID_HANDLE_VALUE) {
      // The found name is compared as a path built from UTF-16, so it is the stored spelling that
      // counts, not the one used in the search.
      EXPECT_EQ(fs::path(std::u16string(data.cFileName)), k.expected.filename()) << Narrow(k.path);
      FindClose(find);
    }
    if (exists) {
      EXPECT_EQ(ReadFileText(k.path), ReadHostFile(c / k.expected)) << Narrow(k.path);
    }
  }
}

TEST(FileApiPathTest, OpeningAnExistingFileAnswersWhatItsLookUpFinds) {
  TestSystem sys;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));
  MakeFile(u"C:\\Dir\\File.txt", "x");
  MakeFile(u"C:\\Dir\\ReadOnly.txt", "r");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Dir\\ReadOnly.txt", FILE_ATTRIBUTE_READONLY));
  // Share mode 0 makes further opens of File.txt that ask for data conflict, and the sharing rows
  // of the table depend on it. ReadOnly.txt is not held, so its rows show the effect of the
  // attribute alone.
  Handle holder(Open(u"C:\\Dir\\File.txt", GENERIC_READ, 0, OPEN_EXISTING));
  ASSERT_TRUE(holder.valid());
  struct Case {
    const char16_t* path;
    DWORD access;
    DWORD disposition;
    DWORD error;  // ERROR_SUCCESS or ERROR_ALREADY_EXISTS: the open succeeds
  };
  // Several rows come twice, with the stored spelling and with another case, because both ways of
  // finding the file must end in the same error. In the last row a file stands where a folder is
  // needed, hence ERROR_PATH_NOT_FOUND and not ERROR_FILE_NOT_FOUND.
  const Case cases[] = {
      {u"C:\\Dir", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"C:\\dir", GENERIC_READ, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
      {u"C:\\Dir\\ReadOnly.txt", GENERIC_READ, OPEN_EXISTING, ERROR_SUCCESS},
      {u"C:\\Dir\\ReadOnly.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"C:\\DIR\\readonly.TXT", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
      {u"C:\\Dir\\File.txt", GENERIC_READ, OPEN_EXISTING, ERROR_SHARING_VIOLATION},
      {u"C:\\dir\\file.txt", GENERIC_READ, OPEN_ALWAYS, ERROR_SHARING_VIOLATION},
      {u"C:\\Dir\\ReadOnly.txt", GENERIC_READ, OPEN_ALWAYS, ERROR_ALREADY_EXISTS},
      {u"C:\\dir\\READONLY.txt", GENERIC_READ, OPEN_EXISTING, ERROR_SUCCESS},
      {u"C:\\Dir\\Missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"C:\\Dir\\File.txt\\x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& k : cases) {
    // A value that none of the rows expects. A successful open has to overwrite it with
    // ERROR_SUCCESS, so leaving the last error untouched would be noticed.
    SetLastError(12345);
    Handle h(Open(k.path, k.access, FILE_SHARE_READ, k.disposition));
    const bool opens = k.error == ERROR_SUCCESS || k.error == ERROR_ALREADY_EXISTS;
    EXPECT_EQ(h.valid(), opens) << Narrow(k.path) << " disposition " << k.disposition;
    EXPECT_EQ(GetLastError(), k.error) << Narrow(k.path) << " disposition " << k.disposition;
    if (opens) {
      EXPECT_EQ(ReadAll(h.get()), "r") << Narrow(k.path);
    }
  }
  // A refused open leaves nothing behind: the holder's file opens as soon
  // as the holder is gone.
  holder.Reset();
  // Asks for reading and writing with no sharing, the most demanding open there is here. Any share
  // entry left over from one of the refused opens would make it fail.
  EXPECT_TRUE(Handle(Open(u"C:\\Dir\\File.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING)).valid());
}

TEST(FileApiPathTest, NamesFoldBeyondAsciiAndAnsiNamesUseTheSystemCodePage) {
  TestSystem sys;
  sys->setAnsiCodePage(1252);
  Handle h(Open(u"C:\\caf\u00E9.txt", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(h.valid());
  // The handle was opened with share mode 0. While it is open, DeleteFileW further down would give
  // ERROR_SHARING_VIOLATION.
  h.Reset();
  EXPECT_TRUE(fs::exists(sys->root() / "C" / "caf\xC3\xA9.txt"));  // UTF-8 on the host
  EXPECT_NE(GetFileAttributesW(u"C:\\CAF\u00C9.TXT"), INVALID_FILE_ATTRIBUTES);
  OFSTRUCT info{};
  // The ANSI name has to pass through the code page and then through case folding: byte 0xC9
  // becomes U+00C9, which folds together with the stored U+00E9. The "." after \xC9 is not a
  // hexadecimal digit, so it ends the escape in the literal.
  EXPECT_EQ(OpenFile("C:\\CAF\xC9.TXT", &info, OF_EXIST), 1);  // 0xC9 is U+00C9 in code page 1252
  EXPECT_TRUE(DeleteFileW(u"C:\\caf\u00E9.txt"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\caf\u00E9.txt"), INVALID_FILE_ATTRIBUTES);
}

// ---------------------------------------------------------------------------
// Opening

TEST(FileApiOpenTest, DispositionsOnExistingAndMissingFiles) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;           // last error after the call
    const char* content;   // of the file afterwards; null: no file
  };
  // The content column catches side effects as well as results. A refused CREATE_NEW must leave
  // "old" in place, OPEN_ALWAYS must keep it, and CREATE_ALWAYS and TRUNCATE_EXISTING must empty
  // the file although nothing is written.
  const Case cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    // A new system for each row, so that a file created by one disposition is not found by the
    // next.
    TestSystem sys;
    if (c.exists) WriteHostFile(sys.Host(u"C:\\f.txt"), "old");
    SetLastError(12345);
    Handle h(Open(u"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
    EXPECT_EQ(h.valid(), c.opens) << "disposition " << c.disposition << " exists " << c.exists;
    EXPECT_EQ(GetLastError(), c.error) << "disposition " << c.disposition << " exists " << c.exists;
    h.Reset();
    if (c.content) {
      EXPECT_EQ(ReadHostFile(sys.Host(u"C:\\f.txt")), c.content) << "disposition " << c.disposition;
    } else {
      EXPECT_FALSE(fs::exists(sys.Host(u"C:\\f.txt")));
    }
  }
}

TEST(FileApiOpenTest, FailuresSetTheWindowsError) {
  TestSystem sys;
  struct Case {
    const char16_t* path;
    DWORD access;
    DWORD disposition;
    DWORD error;
  };
  // The Windows rows rely on that folder being present in a new TestSystem. The last row names a
  // file that does not exist, yet expects ERROR_INVALID_PARAMETER: an unknown disposition is
  // reported ahead of a missing file.
  const Case cases[] = {
      {u"C:\\NoDir\\f.txt", GENERIC_WRITE, OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
      {u"C:\\NoDir\\f.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {u"C:\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"C:\\Windows", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"C:\\Windows", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {u"C:\\a*.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
      {u"C:\\a?.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
      {u"C:\\a:stream", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
      {u"C:\\a|b", GENERIC_WRITE, CREATE_ALWAYS, ERROR_INVALID_NAME},
      {u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {u"C:\\x.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    Handle h(Open(c.path, c.access, 0, c.disposition));
    EXPECT_FALSE(h.valid()) << Narrow(c.path);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.path);
  }
  // POSIX accepts '*' in a file name, so the host would not refuse it by itself. The name has to
  // be turned down before anything is created.
  EXPECT_FALSE(fs::exists(sys.Host(u"C:\\a*.txt")));
}

TEST(FileApiOpenTest, ReadOnlyFilesRefuseWritingAndDeletion) {
  TestSystem sys;
  {
    Handle h(Open(u"C:\\ro.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(h.valid());
    EXPECT_TRUE(WriteText(h.get(), "data"));  // the creating handle may write
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  // CREATE_ALWAYS is the delicate one: the refusal has to come before the file is truncated. The
  // read after the loop checks that "data" is still there.
  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS}) {
    Handle w(Open(u"C:\\ro.txt", GENERIC_WRITE, 0, disposition));
    EXPECT_FALSE(w.valid()) << disposition;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ReadFileText(u"C:\\ro.txt"), "data");
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // FILE_ATTRIBUTE_NORMAL has no read-only bit, and it is the absence of that bit that makes the
  // file writable again. The file then reports ARCHIVE, not the NORMAL that was passed in.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
}

TEST(FileApiOpenTest, ShareModesBetweenOpenHandles) {
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  };
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
  // The check runs in both directions. In row four the first handle shares reading, which suits
  // the second, but the first writes and the second does not share writing, so the open fails;
  // adding FILE_SHARE_WRITE to the second in row five lets it through.
  const Case cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR, false},            // the first does not share writing
      {R, SR | SW, W, SR, true},
      {W, SR, R, SR, false},            // the second does not share the first's writing
      {W, SR, R, SR | SW, true},
      {W, SR, W, SR | SW, false},
      {R | W, 0, R, SR | SW, false},    // exclusive
      {R | W, 0, FILE_READ_ATTRIBUTES, 0, true},  // no data access: no sharing check
      {FILE_READ_ATTRIBUTES, 0, R | W, 0, true},
      {R, SR | SW | SD, DELETE, SR | SW, true},
      {R, SR | SW, DELETE, SR | SW, false},
      {GENERIC_ALL, SR | SW, R, SR | SW, false},  // GENERIC_ALL includes delete
  };
  TestSystem sys;
  MakeFile(u"C:\\s.txt", "s");
  for (const auto& c : cases) {
    // Both handles end with the loop body, so a row starts with nothing open on the file. Moving
    // them out of the loop would carry one row's share modes into the next.
    Handle first(Open(u"C:\\s.txt", c.access1, c.share1, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    Handle second(Open(u"C:\\s.txt", c.access2, c.share2, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), c.secondOpens) << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2
                                             << "/" << c.share2;
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  // A closed handle no longer counts, whatever the spelling of the path.
  Handle exclusive(Open(u"C:\\s.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
  ASSERT_TRUE(exclusive.valid());
  // The temporary Handle is destroyed at the end of the statement. An open that succeeds this way,
  // like the last one here, is closed again at once.
  EXPECT_FALSE(Handle(Open(u"c:/S.TXT", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING)).valid());
  exclusive.Reset();
  EXPECT_TRUE(Handle(Open(u"c:/S.TXT", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING)).valid());
}

TEST(FileApiOpenTest, DeleteAndMoveNeedDeleteSharingOfOpenHandles) {
  TestSystem sys;
  MakeFile(u"C:\\a.txt", "a");
  {
    Handle reader(Open(u"C:\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    // Deleting and renaming count as opens for delete access, so a reader that shares reading
    // alone blocks both. The move must also leave the file where it was, because the next block
    // uses a.txt again.
    EXPECT_FALSE(DeleteFileW(u"C:\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  {
    // With FILE_SHARE_DELETE the name may change, and even vanish, under an open handle. The
    // handle refers to the file and not to the path, so reading after the move still gives "a".
    Handle reader(Open(u"C:\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING));
    EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(ReadAll(reader.get()), "a");  // the handle follows the file
    EXPECT_TRUE(DeleteFileW(u"C:\\b.txt"));
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\b.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST(FileApiOpenTest, DeleteOnCloseAndCloseHandle) {
  TestSystem sys;
  // A plain HANDLE, because the test closes it by hand and then goes on using the closed value,
  // which the Handle class would not allow.
  HANDLE h = Open(u"C:\\t.tmp", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fs::exists(sys.Host(u"C:\\t.tmp")));
  // Calling the wrong close function must fail without closing anything. The successful
  // CloseHandle that follows proves that the handle survived, and it is that call which deletes
  // the file.
  EXPECT_FALSE(FindClose(h));  // not a find handle
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(fs::exists(sys.Host(u"C:\\t.tmp")));
  EXPECT_FALSE(CloseHandle(h));
  DWORD n = 0;
  char b;
  // Nothing has been opened since the close, so the old value cannot have been given to another
  // file and must be reported as invalid.
  EXPECT_FALSE(ReadFile(h, &b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// ---------------------------------------------------------------------------
// Reading, writing, positions

TEST(FileApiIoTest, ReadWriteAndAccessChecks) {
  TestSystem sys;
  Handle w(Open(u"C:\\io.bin", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
  ASSERT_TRUE(w.valid());
  ASSERT_TRUE(WriteText(w.get(), "hello world"));
  char b[4];
  // Starts at 99 so that the check for 0 shows the failing read did write the count.
  DWORD n = 99;
  EXPECT_FALSE(ReadFile(w.get(), b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);

  // The writer is still open, so this reader has to share writing; with FILE_SHARE_READ alone it
  // would be refused with ERROR_SHARING_VIOLATION.
  Handle r(Open(u"C:\\io.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  ASSERT_TRUE(r.valid());
  EXPECT_FALSE(WriteText(r.get(), "x"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(r.get()));
  EXPECT_EQ(ReadAll(r.get()), "hello world");
  n = 99;
  EXPECT_TRUE(ReadFile(r.get(), b, sizeof b, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);

  // A positioned read reads there and moves the pointer past it.
  OVERLAPPED at{};
  // Offset 6 of "hello world" is the 'w'. Three bytes from there give "wor" and put the pointer at
  // 6 + 3 = 9, although it stood at 11, the end of the file, before the call.
  at.Offset = 6;
  ASSERT_TRUE(ReadFile(r.get(), b, 3, &n, &at));
  EXPECT_EQ(std::string(b, n), "wor");
  EXPECT_EQ(SetFilePointer(r.get(), 0, nullptr, FILE_CURRENT), 9u);
}

// What the host file holds when it is asked, not when it was opened.
TEST(FileApiIoTest, ReadsAndSizesFollowChangesAfterTheOpen) {
  TestSystem sys;
  MakeFile(u"C:\\grow.txt", "abc");
  Handle h(Open(u"C:\\grow.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 3u);
  // Appends outside the API, where share modes do not apply, although the open handle does not
  // share writing. The temporary stream is flushed and closed at the end of the statement, so the
  // size is already 8 when it is asked for next.
  std::ofstream(sys.Host(u"C:\\grow.txt"), std::ios::binary | std::ios::app) << "defgh";
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 8u);
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_END), 8u);

  // A read that asks for more than there is gets the rest at once.
  char b[100];
  DWORD n = 0;
  // Starting at 1 leaves 7 of the 8 bytes. The buffer has room for 100, so one call must bring all
  // seven.
  ASSERT_EQ(SetFilePointer(h.get(), 1, nullptr, FILE_BEGIN), 1u);
  ASSERT_TRUE(ReadFile(h.get(), b, sizeof b, &n, nullptr));
  EXPECT_EQ(std::string(b, n), "bcdefgh");
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 8u);
  ASSERT_TRUE(ReadFile(h.get(), b, sizeof b, &n, nullptr));
  EXPECT_EQ(n, 0u);

  // Cut on the host to two bytes: the size and a read from the start say so.
  fs::resize_file(sys.Host(u"C:\\grow.txt"), 2);
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 2u);
  // The pointer is still at 8, beyond the shortened file, and a plain read would give nothing. A
  // zeroed OVERLAPPED reads from position 0 instead.
  OVERLAPPED at{};
  ASSERT_TRUE(ReadFile(h.get(), b, sizeof b, &n, &at));
  EXPECT_EQ(std::string(b, n), "ab");
}

TEST(FileApiIoTest, FilePointerMoves) {
  TestSystem sys;
  Handle h(Open(u"C:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  ASSERT_TRUE(WriteText(h.get(), "0123456789"));
  struct Case {
    LONG distance;
    DWORD method;
    DWORD result;
    DWORD error;  // checked when the result is INVALID_SET_FILE_POINTER
  };
  // The rows build on each other, so their order matters. After the write the pointer is at 10;
  // the moves lead to 3, 3 + 2 = 5, 5 - 1 = 4, 10, 10 - 4 = 6 and 10 + 5 = 15. From 15 a step of
  // -20 would end at -5 and is refused.
  const Case cases[] = {
      {3, FILE_BEGIN, 3, 0},        {2, FILE_CURRENT, 5, 0},        {-1, FILE_CURRENT, 4, 0},
      {0, FILE_END, 10, 0},         {-4, FILE_END, 6, 0},           {5, FILE_END, 15, 0},
      {-20, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
      {0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetFilePointer(h.get(), c.distance, nullptr, c.method), c.result) << c.distance << "/" << c.method;
    if (c.result == INVALID_SET_FILE_POINTER) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // A failed move leaves the pointer alone (it stayed at 15).
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 15u);
  // Writing past the end fills the gap with zeros.
  ASSERT_TRUE(WriteText(h.get(), "X"));
  // One byte written at position 15 makes the size 16. The old ten bytes end at 9, so positions 10
  // to 14 are the gap and X is the sixth byte read back from 10.
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 16u);
  SetFilePointer(h.get(), 10, nullptr, FILE_BEGIN);
  char gap[6];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h.get(), gap, 6, &n, nullptr));
  EXPECT_EQ(std::string(gap, n), std::string(5, '\0') + "X");

  // SetEndOfFile cuts at the pointer.
  SetFilePointer(h.get(), 4, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h.get()));
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 4u);
  EXPECT_EQ(ReadHostFile(sys.Host(u"C:\\p.bin")), "0123");
}

TEST(FileApiIoTest, SixtyFourBitPositionsAndSizes) {
  TestSystem sys;
  Handle h(Open(u"C:\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  // 4 GiB + 5, a sparse file on the host.
  LONG farHigh = 1;
  // High half 1 and low half 5 give 4294967296 + 5 = 4294967301. The call returns the low half and
  // writes the high half back through the pointer, so the variable is both input and output.
  ASSERT_EQ(SetFilePointer(h.get(), 5, &farHigh, FILE_BEGIN), 5u);
  EXPECT_EQ(farHigh, 1);
  // Extends the file to the pointer without writing data. On a host file system with sparse files
  // this takes hardly any disk space.
  ASSERT_TRUE(SetEndOfFile(h.get()));
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h.get(), &high), 5u);
  EXPECT_EQ(high, 1u);

  // Without a high half the new position must fit in 32 bits.
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Goes in as the high half of a distance of 0 and comes back as the high half of the new
  // position, which is 1. The same move without it was refused just above.
  LONG hi = 0;
  EXPECT_EQ(SetFilePointer(h.get(), 0, &hi, FILE_END), 5u);
  EXPECT_EQ(hi, 1);
  // Low half 0xFFFFFFFF of a valid position: NO_ERROR tells it apart.
  hi = 0;
  // Sets some other error first, since the call must actively write NO_ERROR; the return value
  // alone looks like a failure here.
  SetLastError(ERROR_GEN_FAILURE);
  // With a high half given, the low half counts as unsigned: 0:0xFFFFFFFF is position 4294967295.
  // Without one the same LONG would mean -1 and be a negative seek.
  EXPECT_EQ(SetFilePointer(h.get(), static_cast<LONG>(0xFFFFFFFFu), &hi, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(hi, 0);
  ASSERT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), 0u);
  ASSERT_TRUE(SetEndOfFile(h.get()));
}

TEST(FileApiIoTest, FileTimesRoundTripAndStayAcrossLaterWrites) {
  TestSystem sys;
  Handle h(Open(u"C:\\t.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  ASSERT_TRUE(WriteText(h.get(), "x"));
  // 2020-05-17 10:11:12.3456789 UTC, to the 100 ns.
  const uint64_t ticks = 132342966723456789ull;
  // Splits the 64-bit tick count into the two halves of a FILETIME; the first cast keeps the low
  // 32 bits.
  const FILETIME set{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // 10,000,000 ticks of 100 ns are one second. The subtraction is done on the whole value before
  // splitting, so a borrow reaches the high half. The two times differ, so mixing up access and
  // write time would be seen.
  const FILETIME access{static_cast<DWORD>(ticks - 10000000), static_cast<DWORD>((ticks - 10000000) >> 32)};
  ASSERT_TRUE(SetFileTime(h.get(), nullptr, &access, &set));
  FILETIME w{}, a{};
  ASSERT_TRUE(GetFileTime(h.get(), nullptr, &a, &w));
  EXPECT_EQ(CompareFileTime(&w, &set), 0);
  EXPECT_EQ(CompareFileTime(&a, &access), 0);

  // Later writes through the handle keep the time that was set.
  ASSERT_TRUE(WriteText(h.get(), "more"));
  // The pointer is at 1 + 4 = 5, the end of the file, so the size stays the same. The call is here
  // because it too changes the file on the host and must not renew the time that was set.
  ASSERT_TRUE(SetEndOfFile(h.get()));
  h.Reset();
  WIN32_FIND_DATAW fd{};
  HANDLE f = FindFirstFileW(u"C:\\t.bin", &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FindClose(f);
  EXPECT_EQ(CompareFileTime(&fd.ftLastWriteTime, &set), 0);
  EXPECT_EQ(fd.nFileSizeLow, 5u);

  // A zero time changes nothing; a read-only handle may not set times.
  Handle r(Open(u"C:\\t.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  // The handle has neither write access nor FILE_WRITE_ATTRIBUTES, so the times must stay as they
  // are.
  EXPECT_FALSE(SetFileTime(r.get(), nullptr, nullptr, &set));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Share mode 0 does not clash with the reader still open, because an open for attributes alone
  // takes no part in sharing.
  Handle wa(Open(u"C:\\t.bin", FILE_WRITE_ATTRIBUTES, 0, OPEN_EXISTING));
  const FILETIME zero{0, 0};
  ASSERT_TRUE(SetFileTime(wa.get(), nullptr, nullptr, &zero));
  ASSERT_TRUE(GetFileTime(r.get(), nullptr, nullptr, &w));
  EXPECT_EQ(CompareFileTime(&w, &set), 0);
}

// ---------------------------------------------------------------------------
// Enumeration

class FindTest : public ::testing::Test {
 protected:
  // Creates the entries in an order that differs from the expected listing, so a listing in order
  // of creation would not pass. The files hold five bytes, which the size check relies on. Adding
  // an entry here changes the expected lists of several patterns.
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\F", nullptr));
    for (const char16_t* name : {u"alpha.txt", u"Beta.TXT", u"gamma.dat", u"noext", u"a.b.txt", u"file1.txt",
                                 u"file12.txt", u"x.txt.bak"}) {
      MakeFile(std::u16string(u"C:\\F\\") + name, "12345");
    }
    ASSERT_TRUE(CreateDirectoryW(u"C:\\F\\sub", nullptr));
  }

  // Names found for `pattern` in order, or the error.
  std::vector<std::string> Find(std::u16string_view pattern, DWORD* error = nullptr) {
    std::vector<std::string> out;
    WIN32_FIND_DATAW d{};
    const std::u16string p(pattern);
    HANDLE h = FindFirstFileW(p.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return out;
    }
    // FindFirstFileW has already filled in the first entry, so it is stored before FindNextFileW
    // is asked for another; an ordinary while loop would lose it.
    do out.push_back(Narrow(d.cFileName));
    while (FindNextFileW(h, &d));
    // The loop ends on any FALSE, so this tells the real end of the listing from a failure. It has
    // to come before FindClose, another API call that may change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return out;
  }

  // GoogleTest builds a new fixture object for each test, so each one gets its own system and
  // SetUp fills it afresh.
  TestSystem sys_;
};

using Names = std::vector<std::string>;

TEST_F(FindTest, WildcardsMatchLikeWindows) {
  struct Case {
    const char16_t* pattern;
    Names names;
  };
  // Ordered by the upper-case names: "A.B.TXT" comes before "ALPHA.TXT" because '.' (0x2E) is
  // below 'L', and "FILE1.TXT" before "FILE12.TXT" because '.' is below '2' (0x32).
  const Names all = {".",         "..",         "a.b.txt", "alpha.txt", "Beta.TXT", "file1.txt",
                     "file12.txt", "gamma.dat", "noext",   "sub",       "x.txt.bak"};
  const Case cases[] = {
      {u"C:\\F\\*", all},
      {u"C:\\F\\*.*", all},
      {u"C:\\F\\*.txt", {"a.b.txt", "alpha.txt", "Beta.TXT", "file1.txt", "file12.txt"}},
      {u"c:/f/*.TXT", {"a.b.txt", "alpha.txt", "Beta.TXT", "file1.txt", "file12.txt"}},
      {u"C:\\F\\file?.txt", {"file1.txt"}},
      {u"C:\\F\\?????.txt", {"alpha.txt", "Beta.TXT", "file1.txt"}},  // "?" also matches nothing before "."
      {u"C:\\F\\*.", {".", "..", "noext", "sub"}},                     // no extension
      {u"C:\\F\\noext.*", {"noext"}},
      {u"C:\\F\\gamma.*", {"gamma.dat"}},
      {u"C:\\F\\*a*", {"a.b.txt", "alpha.txt", "Beta.TXT", "gamma.dat", "x.txt.bak"}},
      {u"C:\\F\\*.bak", {"x.txt.bak"}},
      {u"C:\\F\\ALPHA.TXT", {"alpha.txt"}},  // the stored name, not the pattern
      {u"C:\\F\\SUB", {"sub"}},
      {u"C:\\F", {"F"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.pattern), c.names) << Narrow(c.pattern);
}

TEST_F(FindTest, FailuresAndTheDriveRoot) {
  struct Case {
    const char16_t* pattern;
    DWORD error;
  };
  // A missing folder and a missing entry give different errors, and a path that ends in a
  // separator counts as having no entry to look for. Wildcards are accepted in the last component
  // alone, so "F*" in the middle is an invalid name.
  const Case cases[] = {
      {u"C:\\F\\nothing*", ERROR_FILE_NOT_FOUND},
      {u"C:\\F\\missing.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\F\\", ERROR_FILE_NOT_FOUND},
      {u"C:\\nope\\*", ERROR_PATH_NOT_FOUND},
      {u"C:\\nope\\x.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\F*\\x.txt", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_TRUE(Find(c.pattern, &error).empty()) << Narrow(c.pattern);
    EXPECT_EQ(error, c.error) << Narrow(c.pattern);
  }
  // A drive's root has no "." and "..".
  EXPECT_EQ(Find(u"C:\\*"), (Names{"F", "Windows"}));
}

TEST_F(FindTest, EntriesCarryAttributesSizesAndTimes) {
  WIN32_FIND_DATAW d;
  // Fills the record with 0xAB so that a member the function forgets to set, such as the high half
  // of the size, shows up as garbage and not as a lucky zero.
  std::memset(&d, 0xAB, sizeof d);
  HANDLE h = FindFirstFileW(u"C:\\F\\gamma.dat", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(d.nFileSizeHigh, 0u);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.cAlternateFileName[0], 0);
  Handle f(Open(u"C:\\F\\gamma.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  FILETIME w{};
  ASSERT_TRUE(GetFileTime(f.get(), nullptr, nullptr, &w));
  EXPECT_EQ(CompareFileTime(&d.ftLastWriteTime, &w), 0);
  EXPECT_NE(d.ftCreationTime.dwHighDateTime, 0u);

  // The record is reused on purpose: it still holds the size 5 of gamma.dat, so the 0 expected for
  // the folder has to be written by the call.
  h = FindFirstFileW(u"C:\\F\\s*", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(Narrow(d.cFileName), "sub");
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(d.nFileSizeLow, 0u);
}

// ---------------------------------------------------------------------------
// Folders, attributes, renaming, copying

TEST(FileApiFolderTest, CreateDeleteAndAttributes) {
  TestSystem sys;
  EXPECT_TRUE(CreateDirectoryW(u"C:\\D", nullptr));
  // The name differs from the existing folder in case alone, which is enough for
  // ERROR_ALREADY_EXISTS even where the host itself would allow both.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\d", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Such", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  MakeFile(u"C:\\D\\f.txt", "f");

  struct Case {
    const char16_t* path;
    DWORD attributes;
    DWORD error;
  };
  // An error of 0 means the last error is not looked at in that row. The missing-name rows
  // separate a missing last component from a missing folder before it; a file used as a folder, as
  // in "f.txt\g", belongs to the second kind.
  const Case cases[] = {
      {u"C:\\D", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      {u"c:\\d\\F.TXT", FILE_ATTRIBUTE_ARCHIVE, 0},
      {u"C:\\D\\g.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {u"C:\\E\\g.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {u"C:\\D\\f.txt\\g", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {u"C:\\D\\*", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileAttributesW(c.path), c.attributes) << Narrow(c.path);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << Narrow(c.path);
    }
  }

  EXPECT_FALSE(DeleteFileW(u"C:\\D"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(u"C:\\D\\g.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFileW(u"C:\\D\\F.TXT"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\D\\f.txt"), INVALID_FILE_ATTRIBUTES);

  // The drive's own folder stays.
  ASSERT_TRUE(CreateDirectoryW(u"E:", nullptr));
  EXPECT_FALSE(DeleteFileW(u"E:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_directory(sys->root() / "E"));
}

TEST(FileApiFolderTest, MoveFileEx) {
  TestSystem sys;
  struct Case {
    bool targetExists;
    DWORD flags;
    bool moves;
    DWORD error;
  };
  const Case cases[] = {
      {false, 0, true, 0},
      {true, 0, false, ERROR_ALREADY_EXISTS},
      {true, MOVEFILE_REPLACE_EXISTING, true, 0},
  };
  for (const auto& c : cases) {
    MakeFile(u"C:\\src.txt", "src");
    if (c.targetExists) MakeFile(u"C:\\dst.txt", "dst");
    // The target is spelled DST.txt while the existing file is dst.txt. A look-up that respected
    // case would miss the conflict and move without MOVEFILE_REPLACE_EXISTING.
    EXPECT_EQ(MoveFileExW(u"C:\\src.txt", u"C:\\DST.txt", c.flags), c.moves ? TRUE : FALSE);
    if (!c.moves) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadFileText(u"C:\\dst.txt"), c.moves ? "src" : "dst");
    EXPECT_EQ(GetFileAttributesW(u"C:\\src.txt") == INVALID_FILE_ATTRIBUTES, c.moves);
    // Clears both names for the next row. After a successful move the source is already gone and
    // its deletion fails, which is why the results are ignored.
    DeleteFileW(u"C:\\src.txt");
    DeleteFileW(u"C:\\dst.txt");
  }

  // A target naming the source in other case renames it to that case.
  MakeFile(u"C:\\name.txt", "n");
  // Flags are 0 and the target name is found on disk, yet this must not give ERROR_ALREADY_EXISTS:
  // what is found there is the source itself.
  ASSERT_TRUE(MoveFileExW(u"C:\\name.txt", u"C:\\NAME.TXT", 0));
  EXPECT_TRUE(fs::exists(sys->root() / "C" / "NAME.TXT"));
  EXPECT_FALSE(fs::exists(sys->root() / "C" / "name.txt"));

  // Folders move; a missing source or target folder fails.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir1", nullptr));
  MakeFile(u"C:\\Dir1\\in.txt", "in");
  ASSERT_TRUE(MoveFileExW(u"C:\\dir1", u"C:\\Dir2", 0));
  EXPECT_EQ(ReadFileText(u"C:\\Dir2\\in.txt"), "in");
  EXPECT_FALSE(MoveFileExW(u"C:\\gone.txt", u"C:\\x.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(u"C:\\NAME.TXT", u"C:\\NoDir\\x.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The flag to replace covers files alone. With it a folder as target gives ERROR_ACCESS_DENIED,
  // not ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(MoveFileExW(u"C:\\NAME.TXT", u"C:\\Dir2", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// ---------------------------------------------------------------------------
// Folder texts and temporary names

TEST(FileApiTextTest, FolderTextsFollowTheLengthProtocol) {
  TestSystem sys;
  sys->setTempPath(u"C:\\Temp");
  struct Case {
    const char* name;
    // Two of the functions take the buffer first and two the size first. Lambdas without captures
    // convert to this one pointer type and put the arguments in a common order.
    DWORD (*call)(DWORD, LPWSTR);
    std::u16string text;
  };
  const Case cases[] = {
      {"temp", [](DWORD n, LPWSTR b) { return GetTempPathW(n, b); }, u"C:\\Temp\\"},
      {"windows", [](DWORD n, LPWSTR b) { return static_cast<DWORD>(GetWindowsDirectoryW(b, n)); }, u"C:\\Windows"},
      {"system", [](DWORD n, LPWSTR b) { return static_cast<DWORD>(GetSystemDirectoryW(b, n)); },
       u"C:\\Windows\\System32"},
      {"current", [](DWORD n, LPWSTR b) { return GetCurrentDirectoryW(n, b); }, u"C:\\"},
  };
  for (const auto& c : cases) {
    const DWORD len = static_cast<DWORD>(c.text.size());
    EXPECT_EQ(c.call(0, nullptr), len + 1) << c.name;
    // The marks show whether a call that lacks room has touched the buffer. "C:\Temp\" has 8
    // characters: size 8 is one short, so 9 is returned and the marks stay; size 9 fits and
    // returns 8.
    std::u16string buf(len + 1, u'#');
    EXPECT_EQ(c.call(len, buf.data()), len + 1) << c.name;  // no room for the NUL
    EXPECT_EQ(buf, std::u16string(len + 1, u'#')) << c.name;
    EXPECT_EQ(c.call(len + 1, buf.data()), len) << c.name;
    EXPECT_EQ(buf, c.text + u'\0') << c.name;
  }
  char a[MAX_PATH];
  // "C:\Windows\System32" has 19 characters, so a buffer of 5 is answered with 20, the NUL
  // counted, and a large enough one with 19.
  EXPECT_EQ(GetSystemDirectoryA(a, 5), 20u);
  EXPECT_EQ(GetSystemDirectoryA(a, MAX_PATH), 19u);
  EXPECT_STREQ(a, "C:\\Windows\\System32");
}

TEST(FileApiTextTest, LocalAppDataIsTheCurrentUsersAndCreatedOnRequest) {
  TestSystem sys;
  sys->setUserName(u"alice");
  WCHAR path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_FALSE);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\alice\\AppData\\Local");
  // S_FALSE reports the path of a folder that does not exist; asking without CSIDL_FLAG_CREATE
  // must not bring it into being.
  EXPECT_FALSE(fs::exists(sys.Host(path)));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_TRUE(fs::is_directory(sys.Host(path)));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
  // The second user is asked for after the first one's folder was made, so a path remembered from
  // the earlier calls would be seen.
  sys->setUserName(u"bob");
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\bob\\AppData\\Local");
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0007, nullptr, 0, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(FileApiTextTest, DocumentsFoldersOfTheUserAndOfAllUsers) {
  TestSystem sys;
  sys->setUserName(u"carol");
  struct Case {
    int csidl;
    const char16_t* expected;
  } cases[] = {
      {CSIDL_PERSONAL, u"C:\\Users\\carol\\Documents"},
      {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
  };
  for (const Case& c : cases) {
    // Begins with 'x' so that a call which leaves the buffer alone cannot pass for one that filled
    // it in. The same three steps run for both folders: missing, created on request, then found.
    WCHAR path[MAX_PATH] = {u'x'};
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_FALSE) << c.csidl;
    EXPECT_EQ(std::u16string(path), c.expected) << c.csidl;
    EXPECT_FALSE(fs::exists(sys.Host(c.expected))) << c.csidl;
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_TRUE(fs::is_directory(sys.Host(c.expected))) << c.csidl;
    EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << c.csidl;
    EXPECT_EQ(std::u16string(path), c.expected) << c.csidl;
  }
  // The common folder can be moved or taken away; a failure leaves no path.
  sys->setCommonDocumentsPath(u"D:\\Shared\\Docs");
  WCHAR path[MAX_PATH] = {u'x'};
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path), S_FALSE);
  EXPECT_EQ(std::u16string(path), u"D:\\Shared\\Docs");
  // The buffer still holds the D: path of the previous call. A failure has to empty it, or a
  // caller that ignores the result would go on with an old folder.
  sys->setCommonDocumentsPath(u"");
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path), E_FAIL);
  EXPECT_EQ(std::u16string(path), u"");
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, nullptr, 0, path), E_FAIL);
  // A folder name that does not fit MAX_PATH is refused.
  sys->setCommonDocumentsPath(u"C:\\" + std::u16string(MAX_PATH, u'a'));
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path), E_FAIL);
  EXPECT_EQ(std::u16string(path), u"");
}

TEST(FileApiTextTest, TempFileNamesAreUniqueAndCreated) {
  TestSystem sys;
  sys->clock().SetVirtual();  // the clock stands still: every call starts at the same number
  std::set<std::u16string> names;
  for (int i = 0; i < 20; ++i) {
    WCHAR name[MAX_PATH];
    const UINT n = GetTempFileNameW(u"C:\\Windows\\Temp", u"DXDEXTRA", 0, name);
    ASSERT_NE(n, 0u);
    const std::u16string s(name);
    // The second member of the insert result is false for a name already in the set. The files are
    // left in place, so with the clock standing still each further call has to move on to a free
    // number.
    EXPECT_TRUE(names.insert(s).second) << Narrow(s);
    // This prefix has 19 characters: 16 for "C:\Windows\Temp\" and 3 for DXD, cut from DXDEXTRA.
    // Together with the 4 of ".TMP" that makes 23, which is why the number is later taken from
    // position 19 with a length of size - 23.
    EXPECT_EQ(s.rfind(u"C:\\Windows\\Temp\\DXD", 0), 0u) << Narrow(s);
    EXPECT_EQ(s.substr(s.size() - 4), u".TMP");
    EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_ARCHIVE) << Narrow(s);
    // The number is the hexadecimal part of the name.
    EXPECT_EQ(std::stoul(Narrow(s.substr(19, s.size() - 23)), nullptr, 16), n);
  }
  EXPECT_EQ(names.size(), 20u);
}

TEST(FileApiTextTest, TempFileNamesStayUniqueAcrossThreads) {
  TestSystem sys;
  sys->clock().SetVirtual();
  constexpr int kThreads = 4, kEach = 25;
  // Has its full size before the first thread starts, and a thread appends to its own element
  // alone, so no lock is needed. Growing the outer vector while the threads run would break that.
  std::vector<std::vector<std::u16string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) {
        WCHAR name[MAX_PATH];
        // A failed call is simply not recorded; the count of each thread is checked after the
        // join, where a missing name shows up as fewer than 25.
        if (GetTempFileNameW(u"C:\\Windows\\Temp", u"kp", 0, name) != 0) made[t].emplace_back(name);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::u16string> all;
  for (const auto& v : made) {
    EXPECT_EQ(v.size(), static_cast<size_t>(kEach));
    all.insert(v.begin(), v.end());
  }
  // The counts per thread do not reveal a name given to two threads. Merged into one set, a
  // duplicate would bring the total below 4 * 25 = 100.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(FileApiTextTest, TempFileNameWithAGivenNumberOnlyFormsTheName) {
  TestSystem sys;
  WCHAR name[MAX_PATH];
  // A given number skips the folder, so a missing one does no harm here. The final separator of
  // the path is not doubled in the name.
  EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchDir\\", u"ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::u16string(name), u"C:\\NoSuchDir\\ab1A2B.TMP");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
  // 0x10001 keeps its low 16 bits, which is 1, and that is also what is returned. A null prefix
  // adds nothing, so the name starts with the number.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Windows\\Temp", nullptr, 0x10001, name), 1u);  // low 16 bits
  EXPECT_EQ(std::u16string(name), u"C:\\Windows\\Temp\\1.TMP");

  EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchDir", u"DXD", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  // The folder has 3 + 250 = 253 characters. A separator, "DXD", "5" and ".TMP" bring it to 262,
  // above the limit of 259, so the call fails although no folder is looked up for a given number.
  const std::u16string longDir = u"C:\\" + std::u16string(250, u'd');
  EXPECT_EQ(GetTempFileNameW(longDir.c_str(), u"DXD", 5, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
}

// ---------------------------------------------------------------------------
// Short names and a full disk

TEST(FileApiShortPathTest, AnExistingPathComesBackAsGiven) {
  TestSystem sys;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Long Folder Name", nullptr));
  MakeFile(u"C:\\Long Folder Name\\a rather long file.name", "x");
  struct Case {
    std::u16string path;
  } cases[] = {{u"C:\\Long Folder Name"}, {u"C:\\Long Folder Name\\a rather long file.name"},
               {u"c:\\long folder name\\A RATHER LONG FILE.NAME"}};
  for (const Case& c : cases) {
    WCHAR out[MAX_PATH] = {};
    EXPECT_EQ(GetShortPathNameW(c.path.c_str(), out, MAX_PATH), c.path.size()) << Narrow(c.path);
    // The result repeats the caller's spelling, even in the third row where it differs from the
    // stored names in case; this function is not a way to learn the real name.
    EXPECT_EQ(std::u16string(out), c.path);
  }
  // The length protocol: too small a buffer is left alone and the size with
  // the NUL is answered; the buffer may be the path itself.
  WCHAR small[4] = {u'k', 0};
  const std::u16string folder = u"C:\\Long Folder Name";
  // The path has 19 characters, so the answer is 20 for a buffer of 4.
  EXPECT_EQ(GetShortPathNameW(folder.c_str(), small, 4), folder.size() + 1);
  EXPECT_EQ(small[0], u'k');
  WCHAR inPlace[MAX_PATH];
  // Copies one character more than the length so that the NUL comes along; the path is then both
  // input and output of the next call.
  std::char_traits<char16_t>::copy(inPlace, folder.c_str(), folder.size() + 1);
  EXPECT_EQ(GetShortPathNameW(inPlace, inPlace, MAX_PATH), folder.size());
  EXPECT_EQ(std::u16string(inPlace), folder);
}

TEST(FileApiShortPathTest, NothingThereOrNoPathFails) {
  TestSystem sys;
  WCHAR out[MAX_PATH] = {};
  SetLastError(0);
  EXPECT_EQ(GetShortPathNameW(u"C:\\missing.txt", out, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetShortPathNameW(u"C:\\missing\\x.txt", out, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetShortPathNameW(nullptr, out, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetShortPathNameW(u"", out, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileApiWriteFaultTest, TheDiskIsFullAfterTheGivenBytesOnThatFileOnly) {
  TestSystem sys;
  // The settings are the path, the number of bytes that still fit, and how many failing writes end
  // the condition. With 0 as the last it stays until it is removed, as happens below. The path is
  // given in other case than the open uses, and must still match.
  sys->setFileWriteFault(compat::FileWriteFault{u"C:\\spool.tmp", 5, 0});
  Handle h(Open(u"c:\\SPOOL.TMP", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  Handle other(Open(u"C:\\other.tmp", GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(other.valid());
  DWORD n = 99;
  // Uses 3 of the 5 bytes. The next write asks for 4, stores 2 and fails, so a failed write may
  // still have changed the file and the count tells by how much.
  EXPECT_TRUE(WriteFile(h.get(), "abc", 3, &n, nullptr));
  EXPECT_EQ(n, 3u);
  SetLastError(0);
  EXPECT_FALSE(WriteFile(h.get(), "defg", 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 2u);  // what was left of the five
  EXPECT_FALSE(WriteFile(h.get(), "h", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);
  // A write of nothing is no write at all.
  EXPECT_TRUE(WriteFile(h.get(), "", 0, &n, nullptr));
  EXPECT_TRUE(WriteText(other.get(), "unaffected"));
  sys->setFileWriteFault(std::nullopt);
  // Goes on right after the five bytes that were stored: "abc", then "de" from the partial write,
  // then "h". The 'f' and 'g' were refused and are not made up for.
  EXPECT_TRUE(WriteText(h.get(), "h"));
  // Both handles were opened with share mode 0, so they have to be closed before ReadFileText can
  // open the files.
  h.Reset();
  other.Reset();
  EXPECT_EQ(ReadFileText(u"C:\\spool.tmp"), "abcdeh");
  EXPECT_EQ(ReadFileText(u"C:\\other.tmp"), "unaffected");
}

TEST(FileApiWriteFaultTest, AFaultWithFailuresEndsAfterThem) {
  TestSystem sys;
  // Two bytes fit and two writes fail. The first write stores "ab" and fails, the second stores
  // nothing and fails, and the third goes through. The repeated "cd" lands directly after "ab", so
  // a failed write may move the pointer only by what it stored.
  sys->setFileWriteFault(compat::FileWriteFault{u"C:\\spool.tmp", 2, 2});
  Handle h(Open(u"C:\\spool.tmp", GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(h.get(), "abcd", 4, &n, nullptr));
  EXPECT_EQ(n, 2u);
  EXPECT_FALSE(WriteFile(h.get(), "cd", 2, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(WriteFile(h.get(), "cd", 2, &n, nullptr));  // the room was made
  EXPECT_EQ(n, 2u);
  h.Reset();
  EXPECT_EQ(ReadFileText(u"C:\\spool.tmp"), "abcd");
}

}  // namespace

TEST(FileApiSecurityTest, ANewFileOfAnOwnerOnlyDescriptorIsTheOwnersAlone) {
  TestSystem sys;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                                   &size));
  EXPECT_GT(size, 0u);
  // Holds the descriptor by pointer, so the descriptor has to live until the file has been
  // created; LocalFree comes after that. The test calls CreateFileW itself because the Open helper
  // passes no security attributes.
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  HANDLE mine = CreateFileW(u"C:\\mine.dat", GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(mine, INVALID_HANDLE_VALUE);
  CloseHandle(mine);
  HANDLE shared = CreateFileW(u"C:\\shared.dat", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  CloseHandle(shared);
  LocalFree(descriptor);
  namespace fs = std::filesystem;
  // The mask covers the permissions of the group and of all others. None of them may remain on the
  // file, while the owner must still be able to read it.
  const fs::perms group = fs::perms::group_all | fs::perms::others_all;
  EXPECT_EQ(fs::status(sys.Host(u"C:\\mine.dat")).permissions() & group, fs::perms::none);
  EXPECT_NE(fs::status(sys.Host(u"C:\\mine.dat")).permissions() & fs::perms::owner_read, fs::perms::none);

  for (const char16_t* text : {u"D:(A;;FA;;;WD)", u"", u"O:BA"}) {
    SetLastError(0);
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  }
  // The text is the one accepted at the start of the test, so the revision number alone can be the
  // reason for the refusal, and it has an error of its own.
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P(A;;FA;;;OW)", 2, &descriptor, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

