/*
 * Implements Win32 file, search and folder calls over a POSIX file system, keeping Windows rules
 * that the host lacks: names without regard to case, share modes, DOS wildcards and last-error
 * codes. A Windows path is checked by ValidName, mapped to a host path and looked up by Resolve,
 * whose result carries the file's information or an errno that becomes a Windows error. Opens are
 * tracked in one process-wide share table keyed by device and inode; its mutex is held from
 * look-up to change when files are opened, deleted or moved. File and search handles own objects
 * with their own mutex for position or progress.
 */
#include "compat/fileapi.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/sddl.h"
#include "compat/shlwapi.h"
#include "compat/testing/system.h"
#include "compat/timeapi.h"

namespace compat {
namespace fs = std::filesystem;
namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsWild(char16_t c) { return c == u'*' || c == u'?'; }

// ---------------------------------------------------------------------------
// Text

std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpcaseUnit(c);
  return out;
}

std::u16string HostName(const fs::path& p) { return Utf8ToUtf16(p.filename().native()); }

// ---------------------------------------------------------------------------
// Host files

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;  // 1970-01-01 in FILETIME ticks

// FILETIME counts 100 ns ticks, so nanoseconds are divided by 100 and the remainder is dropped.
// Second 1 with 250 ns gives the epoch constant plus 10000002. A time before the FILETIME origin
// would be negative and becomes 0.
FILETIME ToFileTime(int64_t sec, uint32_t nsec) {
  int64_t v = sec * kTicksPerSecond + nsec / 100 + kUnixEpochTicks;
  if (v < 0) v = 0;
  return FILETIME{static_cast<DWORD>(static_cast<uint64_t>(v)), static_cast<DWORD>(static_cast<uint64_t>(v) >> 32)};
}

uint64_t TicksOf(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// Inverse of ToFileTime. C++ division rounds toward zero, but tv_nsec may not be negative, so a
// time before 1970 borrows a second: one tick before the epoch gives sec 0 and rest -1, which
// turns into sec -1 and 999999900 ns.
timespec ToTimespec(const FILETIME& ft) {
  const int64_t v = static_cast<int64_t>(TicksOf(ft)) - kUnixEpochTicks;
  int64_t sec = v / kTicksPerSecond;
  int64_t rest = v % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --sec;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

// Identifies a file by device and inode, not by path, so that opens through different spellings or
// hard links of one file meet in the share table. The defaulted comparison gives the multimap its
// order.
struct ShareKey {
  uint64_t dev = 0, ino = 0;
  auto operator<=>(const ShareKey&) const = default;
};

struct HostInfo {
  bool directory = false;
  bool regular = false;  // a regular file (not a folder, device or pipe)
  bool readOnly = false;
  mode_t mode = 0;
  uint64_t size = 0;
  FILETIME creation{}, access{}, write{};
  ShareKey key;
};

void FillInfo(const struct statx& sx, HostInfo& info) {
  info.directory = S_ISDIR(sx.stx_mode);
  info.regular = S_ISREG(sx.stx_mode);
  info.mode = sx.stx_mode;
  // Read-only follows the owner's write bit alone, and a folder is not reported as read-only
  // whatever its mode.
  info.readOnly = !info.directory && (sx.stx_mode & S_IWUSR) == 0;
  info.size = sx.stx_size;
  info.write = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  info.access = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  // Not every host file system records a birth time. The returned mask tells whether it did;
  // without it the last write time stands in for the creation time.
  info.creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : info.write;
  info.key = ShareKey{(static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor, sx.stx_ino};
}

// 0, or the errno of the failed look-up.
int StatPath(const fs::path& p, HostInfo& info) {
  struct statx sx{};
  // With flags 0 statx follows symbolic links, so the information is that of the target and a
  // dangling link fails with ENOENT.
  if (statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
  FillInfo(sx, info);
  return 0;
}

int StatFd(int fd, HostInfo& info) {
  struct statx sx{};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
  FillInfo(sx, info);
  return 0;
}

// Uses lstat, unlike StatPath, so a dangling link still counts as a name that is taken. MatchCase
// then keeps that exact name and does not look for another spelling.
bool Exists(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0;
}

bool IsDirectory(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// General mapping without knowledge of the path. ENOENT is ambiguous here, because Windows tells a
// missing file from a missing folder; callers that hold the path settle it with MissingError or
// LookupError.
DWORD ErrorFromErrno(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Error for a path that is not there: the file is missing when its folder
// exists, otherwise the path is.
DWORD MissingError(const fs::path& host) {
  return IsDirectory(host.parent_path()) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Error for a failed look-up of `host` with errno `e`.
DWORD LookupError(int e, const fs::path& host) {
  if (e == ENOENT) return MissingError(host);
  return e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e);
}

// Lets a BOOL function set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Windows names: no control characters and none of < > " | (nor : except
// after a drive letter); * and ? only in the last component of a pattern.
bool ValidName(std::u16string_view path, bool wildcardsInLast) {
  size_t lastSep = std::u16string_view::npos;
  for (size_t i = 0; i < path.size(); ++i)
    if (IsSep(path[i])) lastSep = i;
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|') return false;
    // A colon passes only at index 1 after a letter. Setting bit 0x20 folds ASCII capitals, so 'C'
    // (0x43) becomes 'c' (0x63) and one range check covers both cases.
    if (c == u':' && !(i == 1 && ((path[0] | 0x20) >= u'a' && (path[0] | 0x20) <= u'z'))) return false;
    // A wildcard must lie behind the last separator: "C:\a\*.txt" passes for a search, while
    // "C:\a*\b.txt" does not. Without any separator the whole text is the last component.
    if (IsWild(c) && !(wildcardsInLast && (lastSep == std::u16string_view::npos || i > lastSep))) return false;
  }
  return true;
}

// The drive folders and the root above them cannot be deleted or renamed.
bool IsDriveFolder(const fs::path& host) {
  // The test is on the text of the path relative to the root. The root itself gives ".", a drive
  // folder gives one component, and both are refused; a file directly in a drive gives two and
  // passes. Paths outside the root start with ".." and are refused as well.
  const fs::path rel = host.lexically_relative(System::Current().root());
  if (rel.empty() || *rel.begin() == "..") return true;
  return std::distance(rel.begin(), rel.end()) <= 1;
}

// The entry of `dir` whose name equals `name` without regard to case.
bool FindFolded(const fs::path& dir, const std::string& name, std::string& match) {
  const std::u16string want = Fold(Utf8ToUtf16(name));
  std::error_code ec;
  bool found = false;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().native();
    if (Fold(Utf8ToUtf16(entry)) == want && (!found || entry < match)) {
      match = entry;
      found = true;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Share modes

struct OpenState {
  bool read = false, write = false, remove = false;
  DWORD share = 0;
  bool HasData() const { return read || write || remove; }
};

// Reduces the access mask to the three rights that share modes govern. Generic execute counts as
// reading, and GENERIC_ALL sets all three.
OpenState StateOf(DWORD access, DWORD share) {
  OpenState s;
  s.read = (access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA)) != 0;
  s.write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  s.remove = (access & (DELETE | GENERIC_ALL)) != 0;
  s.share = share;
  return s;
}

struct Shares {
  std::mutex mutex;
  std::multimap<ShareKey, const OpenState*> opens;

  // Whether an open `want` of `key` conflicts with the opens there are.
  // Called under `mutex`.
  bool Conflicts(const ShareKey& key, const OpenState& want) const {
    if (!want.HasData()) return false;
    auto [first, last] = opens.equal_range(key);
    for (auto it = first; it != last; ++it) {
      const OpenState& e = *it->second;
      // The check runs both ways: the new open's access against the sharing of each earlier one,
      // and each earlier access against the new sharing. If a writer that shares reading is open,
      // a reader that shares only reading still conflicts, because it does not tolerate the
      // writer.
      if ((want.read && !(e.share & FILE_SHARE_READ)) || (want.write && !(e.share & FILE_SHARE_WRITE)) ||
          (want.remove && !(e.share & FILE_SHARE_DELETE)) || (e.read && !(want.share & FILE_SHARE_READ)) ||
          (e.write && !(want.share & FILE_SHARE_WRITE)) || (e.remove && !(want.share & FILE_SHARE_DELETE)))
        return true;
    }
    return false;
  }
};

Shares& TheShares() {
  static Shares* s = new Shares;  // outlives handles closed by static destructors
  return *s;
}

// What DeleteFile and MoveFile ask of the opens of a file.
const OpenState kDeleteAccess{false, false, true, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};

// The object behind a file handle. It owns the descriptor and, once registered, an entry in the
// share table that points at its own state_; the object must therefore stay at one address until
// the destructor removes the entry.
class FileObject final : public KernelObject {
 public:
  FileObject(int fd, OpenState state, bool writeAttributes, const HostInfo& opened, fs::path path, bool deleteOnClose)
      : fd_(fd), state_(state), writeAttributes_(writeAttributes), regular_(opened.regular), key_(opened.key),
        path_(std::move(path)), deleteOnClose_(deleteOnClose) {}

  // Takes the share mutex, which is not recursive, so the last reference must not be dropped by
  // code that holds it. That is why CreateFileW declares its pointer ahead of its lock.
  ~FileObject() override {
    {
      Shares& shares = TheShares();
      std::lock_guard<std::mutex> g(shares.mutex);
      auto [first, last] = shares.opens.equal_range(key_);
      for (auto it = first; it != last; ++it) {
        // Several opens of one file share a key, so the entry is recognised by the address of this
        // object's state. An open that was not registered simply finds nothing.
        if (it->second == &state_) {
          shares.opens.erase(it);
          break;
        }
      }
      if (deleteOnClose_) {
        HostInfo now;
        // The path may by now name another file, or nothing. The file is unlinked only if the name
        // still leads to the device and inode that were opened, and the share mutex keeps this
        // process's own opens, moves and deletes out between check and unlink.
        if (StatPath(path_, now) == 0 && now.key == key_) ::unlink(path_.c_str());
      }
    }
    ::close(fd_);
  }

  // Adds this open to the share table; under TheShares().mutex.
  void Register(Shares& shares) {
    // Must run in the same locked section as the Conflicts check before it; otherwise two opens
    // that exclude each other could both pass.
    if (state_.HasData()) shares.opens.emplace(key_, &state_);
  }

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  // A regular file: a read that comes back short has reached its end.
  bool regular() const { return regular_; }
  const OpenState& state() const { return state_; }
  // Write access includes the right to set times, so SetFileTime works on a handle opened with
  // either.
  bool writeAttributes() const { return writeAttributes_ || state_.write; }

  std::mutex mutex;  // the file pointer and the kept times
  uint64_t position = 0;
  // Times set by SetFileTime, put back after each change through this
  // handle (UTIME_OMIT for a time that was not set).
  bool timesKept = false;
  timespec keptTimes[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};

  // Writing and resizing make the host update the modification time, so the callers run this
  // afterwards, still under `mutex`. Times left at UTIME_OMIT are not touched by futimens.
  void RestoreKeptTimes() {
    if (timesKept) ::futimens(fd_, keptTimes);
  }

 private:
  int fd_;
  OpenState state_;
  bool writeAttributes_;
  bool regular_;
  ShareKey key_;
  fs::path path_;
  bool deleteOnClose_;
};

// The most the host moves in one read or write call.
constexpr DWORD kMaxReadAtOnce = 0x7FFFF000u;

// Sets the last error itself, so callers just return their failure value. The shared pointer they
// receive keeps the object and its descriptor alive for the rest of the call, even if another
// thread closes the handle meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto f = HandleAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// ---------------------------------------------------------------------------
// Wildcards

enum : int { kStar = -1, kDosStar = -2, kDosQm = -3, kDosDot = -4 };

// Turns a pattern into tokens: literals are upper-case code units of 0 or more, wildcards are
// negative and cannot collide with them. The meaning of '*' and '.' depends on the next character.
// "*.*" becomes kDosStar, kDosDot, kStar and so also matches "README", which has no dot.
std::vector<int> CompilePattern(std::u16string_view p) {
  std::vector<int> out;
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    const bool atEnd = i + 1 == p.size();
    if (c == u'*') {
      out.push_back(!atEnd && p[i + 1] == u'.' ? kDosStar : kStar);
    } else if (c == u'?') {
      out.push_back(kDosQm);
    } else if (c == u'.' && (atEnd || IsWild(p[i + 1]))) {
      // A dot before a wildcard or at the end may also match the end of the name. Thus "*." finds
      // names without an extension: "README" matches, but "a.txt" does not, because kDosStar stops
      // at its last dot and text remains after it.
      out.push_back(kDosDot);
    } else {
      out.push_back(UpcaseUnit(c));
    }
  }
  return out;
}

// Matches one name against a compiled pattern by recursion with a memo. Both sides are in upper
// case, the pattern from CompilePattern and the name from Fold here. The pattern is held by
// reference and must outlive the matcher.
class Matcher {
 public:
  Matcher(const std::vector<int>& pattern, std::u16string_view name)
      : p_(pattern), n_(Fold(name)), memo_((p_.size() + 1) * (n_.size() + 1), -1) {
    const size_t dot = n_.rfind(u'.');
    // A name without a dot gets its length as the position, which no character index equals, so
    // kDosStar can then run over the whole name.
    lastDot_ = dot == std::u16string::npos ? n_.size() : dot;
  }
  bool Run() { return Match(0, 0); }

 private:
  bool Match(size_t pi, size_t ni) {
    // Each pair of pattern and name positions is computed once, with -1 meaning not yet known.
    // Without this, patterns with several stars would retry the same tails again and again. The
    // reference stays valid through the recursion because the vector is not resized.
    signed char& m = memo_[pi * (n_.size() + 1) + ni];
    if (m < 0) m = Compute(pi, ni) ? 1 : 0;
    return m == 1;
  }
  bool Compute(size_t pi, size_t ni) {
    const size_t nn = n_.size();
    if (pi == p_.size()) return ni == nn;
    switch (p_[pi]) {
      case kStar:
        return Match(pi + 1, ni) || (ni < nn && Match(pi, ni + 1));
      case kDosStar:  // never consumes the name's last dot
        // Earlier dots may be consumed, only the last may not: for "a.b.c" and "*.c" the star
        // takes "a.b" and leaves ".c" to the literals.
        return Match(pi + 1, ni) || (ni < nn && ni != lastDot_ && Match(pi, ni + 1));
      case kDosQm: {
        if (ni < nn && n_[ni] != u'.') return Match(pi + 1, ni + 1);
        size_t q = pi;
        while (q < p_.size() && p_[q] == kDosQm) ++q;
        return Match(q, ni);
      }
      case kDosDot:
        if (ni < nn && n_[ni] == u'.') return Match(pi + 1, ni + 1);
        return ni == nn && Match(pi + 1, ni);
      default:
        return ni < nn && n_[ni] == static_cast<char16_t>(p_[pi]) && Match(pi + 1, ni + 1);
    }
  }

  const std::vector<int>& p_;
  std::u16string n_;
  size_t lastDot_;
  // The constructor sizes this from p_ and n_, and members are initialised in declaration order,
  // so it has to stay declared after both.
  std::vector<signed char> memo_;
};

// ---------------------------------------------------------------------------
// Find

class FindObject final : public KernelObject {
 public:
  std::mutex mutex;
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

WIN32_FIND_DATAW FindData(std::u16string_view name, const HostInfo& info) {
  WIN32_FIND_DATAW d{};
  d.dwFileAttributes = info.directory ? FILE_ATTRIBUTE_DIRECTORY
                                      : (FILE_ATTRIBUTE_ARCHIVE | (info.readOnly ? FILE_ATTRIBUTE_READONLY : 0));
  d.ftCreationTime = info.creation;
  d.ftLastAccessTime = info.access;
  d.ftLastWriteTime = info.write;
  if (!info.directory) {
    // The 64-bit size is split into two halves: 5 GiB, 0x140000000, gives high 1 and low
    // 0x40000000. Folders keep the zeros of the initialised structure.
    d.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(info.size);
  }
  // A longer name is cut to leave room for the terminator, which is already there because the
  // structure starts out zeroed.
  const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::copy_n(name.data(), n, d.cFileName);
  return d;
}

DWORD AttributesOf(const HostInfo& info) { return FindData(u"", info).dwFileAttributes; }

// ---------------------------------------------------------------------------
// Folder texts

template <class Ch>
DWORD CopyOut(const std::basic_string<Ch>& text, DWORD size, Ch* buffer) {
  // The return value follows the Windows convention: the length without terminator when the text
  // fits, otherwise the size needed including it. A text of 10 characters with size 11 is copied
  // and gives 10; with size 10 the buffer stays untouched and the result is 11.
  if (buffer && size > text.size()) {
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = Ch{};
    return static_cast<DWORD>(text.size());
  }
  return static_cast<DWORD>(text.size() + 1);
}

// The host path of a Windows path (see ResolvePath) with the look-up of it,
// made once: callers take the file's information from here instead of
// asking the host again.
struct Resolved {
  fs::path host;
  int error = 0;  // 0 when `info` describes `host`, else the errno of its look-up
  HostInfo info;
};

// The components of `host` (a mapped path that does not exist as given)
// matched without regard to case, as ResolvePath describes. An exact match
// wins at every step, so the longest folder above `host` that exists as
// given is where the matching starts.
fs::path MatchCase(const System& sys, const fs::path& host) {
  const fs::path rel = host.lexically_relative(sys.root());
  const std::vector<fs::path> parts(rel.begin(), rel.end());
  // Only components below the drive's folder are matched. Paths outside the root, and the drive
  // folders themselves, come back unchanged.
  if (parts.size() < 2 || parts[0] == "..") return host;  // the drive's folder, named in upper case
  size_t matched = parts.size() - 1;  // components of `cur`
  fs::path cur = host.parent_path();
  // Walks up until a folder exists exactly as given, stopping at the drive's folder. For
  // C/Work/Notes/a.txt where only C/work exists, cur goes from C/Work/Notes to C/Work to C and
  // matched from 3 to 1, so the loop below starts at "Work".
  while (matched > 1 && !Exists(cur)) {
    cur = cur.parent_path();
    --matched;
  }
  bool lost = false;
  for (size_t i = matched; i < parts.size(); ++i) {
    if (!lost) {
      fs::path exact = cur / parts[i];
      if (Exists(exact)) {
        cur = std::move(exact);
        continue;
      }
      std::string match;
      if (FindFolded(cur, parts[i].native(), match)) {
        cur /= match;
        continue;
      }
      // Nothing below a missing component can exist, so the rest is appended as given without
      // further searching. A new file therefore lands in the real folder, whatever case the caller
      // used, and keeps the caller's spelling for its own name.
      lost = true;
    }
    cur /= parts[i];
  }
  return cur;
}

// `mapped` is what System::MapPath made of the Windows path.
Resolved ResolveMapped(fs::path mapped) {
  Resolved r;
  r.host = std::move(mapped);
  // The exact path is tried first because it costs one host call, while matching the case may list
  // whole folders.
  r.error = StatPath(r.host, r.info);
  if (r.error == 0) return r;
  fs::path matched = MatchCase(System::Current(), r.host);
  // An unchanged path would only fail the same way again, so the first errno is kept and no second
  // look-up is made.
  if (matched != r.host) {
    r.host = std::move(matched);
    r.error = StatPath(r.host, r.info);
  }
  return r;
}

Resolved Resolve(std::u16string_view windowsPath) { return ResolveMapped(System::Current().MapPath(windowsPath)); }

}  // namespace

fs::path ResolvePath(std::u16string_view windowsPath) { return Resolve(windowsPath).host; }

}  // namespace compat

using compat::Fail;
using compat::FileObject;
using compat::HostInfo;
namespace fs = std::filesystem;

extern "C" {

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!compat::ValidName(path, false)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The access mask is reduced once; the same state decides the host open flags, the conflict
  // check and the table entry.
  const compat::OpenState state = compat::StateOf(access, share);
  const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (disposition == TRUNCATE_EXISTING && !state.write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const int openFlags = O_CLOEXEC | (state.write ? O_RDWR : O_RDONLY);
  const bool writeAttributes = (access & FILE_WRITE_ATTRIBUTES) != 0;
  const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;

  std::shared_ptr<FileObject> file;  // released after the lock
  compat::Shares& shares = compat::TheShares();
  // Held to the end so that look-up, conflict check, open and registration form one step.
  // Releasing it earlier would let another thread open, delete or move the file between the check
  // and the entry in the table.
  std::lock_guard<std::mutex> g(shares.mutex);
  std::string mapped;  // the host path as given, once the open below tried it
  if (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS) {
    // A file opened as it is, neither made nor truncated, at the path as
    // given: the open is the look-up and the information comes from the
    // opened file. Anything else (no such path, a path that needs its case
    // matched, a refusal) takes the way below, which gives the answer.
    mapped = compat::System::Current().MapPathText(path);
    const int fd = ::open(mapped.c_str(), openFlags);
    if (fd >= 0) {
      HostInfo info;
      // Opening with O_RDONLY also succeeds on a folder, and a privileged host user can open files
      // that lack the write bit, so both are checked on the descriptor. If anything here is
      // refused, the descriptor is closed and the code further down finds the proper error.
      if (compat::StatFd(fd, info) == 0 && !info.directory && !(info.readOnly && state.write) &&
          !shares.Conflicts(info.key, state)) {
        // Only a handle that deletes its file on close needs the path.
        fs::path kept = deleteOnClose ? fs::path(std::move(mapped)) : fs::path();
        file = std::make_shared<FileObject>(fd, state, writeAttributes, info, std::move(kept), deleteOnClose);
        file->Register(shares);
        HANDLE h = compat::NewHandle(file);
        // A successful open sets the last error too: with OPEN_ALWAYS this is how the caller
        // learns whether the file was already there.
        SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return h;
      }
      ::close(fd);
    }
  }
  // An empty `mapped` means the direct open was not tried. Otherwise the text is still whole,
  // since it is moved into `kept` only on the way that returns, and mapping it again is saved.
  const compat::Resolved resolved =
      mapped.empty() ? compat::Resolve(path) : compat::ResolveMapped(fs::path(std::move(mapped)));
  const fs::path& host = resolved.host;
  const HostInfo& info = resolved.info;
  const int e = resolved.error;
  const bool existed = e == 0;
  // ENOENT is the only failure that may go on, because some dispositions then create the file.
  if (!existed && e != ENOENT) {
    SetLastError(e == ENOTDIR ? ERROR_PATH_NOT_FOUND : compat::ErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  if (existed) {
    if (disposition == CREATE_NEW) {
      SetLastError(info.directory ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (info.directory || (info.readOnly && (state.write || truncates))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // Has to come before the open below: with O_TRUNC the host would empty the file before a
    // sharing violation could be reported.
    if (shares.Conflicts(info.key, state)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    SetLastError(compat::MissingError(host));
    return INVALID_HANDLE_VALUE;
  }

  int flags = openFlags;
  // O_EXCL covers the gap between look-up and creation, since other processes do not take this
  // mutex. If the name appears meanwhile, open fails with EEXIST, reported as ERROR_FILE_EXISTS,
  // and the other file is not opened by mistake.
  if (!existed) flags |= O_CREAT | O_EXCL;
  if (existed && truncates) flags |= O_TRUNC;
  // A new file of an owner-only descriptor is the host user's alone.
  const mode_t others = compat::IsOwnerOnly(security) ? 0077 : 0;
  // An owner-only file gets 0600, or 0400 when read-only; the process umask can take away more.
  // The mode governs later opens only, so a new read-only file can still be written through this
  // very handle.
  const mode_t mode = ((flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666) & ~others;
  const int fd = ::open(host.c_str(), flags, mode);
  if (fd < 0) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? compat::MissingError(host) : compat::ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  // Queried from the descriptor, because a file just created had no inode for the look-up to
  // report and its share key is known only now.
  HostInfo opened;
  if (const int err = compat::StatFd(fd, opened); err != 0) {
    ::close(fd);
    SetLastError(compat::ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  file = std::make_shared<FileObject>(fd, state, writeAttributes, opened, host, deleteOnClose);
  file->Register(shares);
  HANDLE h = compat::NewHandle(file);
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto f = compat::FileOf(h);
  if (!f) return FALSE;
  if (!f->state().read) return Fail(ERROR_ACCESS_DENIED);
  if (count && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(f->mutex);
  // The offset of an OVERLAPPED is put together from its halves, so OffsetHigh 1 and Offset 0x10
  // mean 0x100000010. The call still completes before returning, and the handle's position moves
  // to the end of the transfer in either case.
  const uint64_t start =
      overlapped ? ((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset) : f->position;
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  int err = 0;
  while (done < count) {
    const DWORD asked = count - done;
    const ssize_t n = ::pread(f->fd(), out + done, asked, static_cast<off_t>(start + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    // The end of the file is not an error: the call succeeds with the bytes so far, and a read
    // that starts there returns TRUE with a count of 0.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
    // A regular file gives fewer bytes than asked only at its end (or when
    // one call may not move that much): asking again would only learn that.
    if (f->regular() && static_cast<DWORD>(n) < asked && asked <= compat::kMaxReadAtOnce) break;
  }
  // After a host error in mid-transfer the bytes already read still count: position and `read`
  // include them although the call returns FALSE.
  f->position = start + done;
  if (read) *read = done;
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  return err ? Fail(compat::ErrorFromErrno(err)) : TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto f = compat::FileOf(h);
  if (!f) return FALSE;
  if (!f->state().write) return Fail(ERROR_ACCESS_DENIED);
  if (count && !buffer) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(f->mutex);
  const uint64_t start =
      overlapped ? ((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset) : f->position;
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  int err = 0;
  // A test's full disk (System::setFileWriteFault) lets only part through.
  const DWORD allowed = count ? compat::System::Current().AllowFileWrite(f->path(), count) : 0;
  // The error is set before the loop, and the permitted part is still written. With count 100 and
  // 40 allowed, 40 bytes reach the file, `written` is 40 and the call fails with ERROR_DISK_FULL.
  if (allowed < count) err = ENOSPC;
  while (done < allowed) {
    const ssize_t n = ::pwrite(f->fd(), in + done, allowed - done, static_cast<off_t>(start + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<DWORD>(n);
  }
  f->position = start + done;
  // Only a write that moved bytes makes the host change the modification time, so nothing is put
  // back after an empty or wholly failed one.
  if (done) f->RestoreKeptTimes();
  if (written) *written = done;
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  return err ? Fail(compat::ErrorFromErrno(err)) : TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  // Without `distanceHigh` a signed 32-bit distance, with it the signed
  // 64-bit high:low.
  const int64_t d = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh))
                                                         << 32) |
                                                        static_cast<uint32_t>(distance))
                                 : distance;
  const auto fail = [](DWORD error) {
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
  };
  auto f = compat::FileOf(h);
  if (!f) return INVALID_SET_FILE_POINTER;
  std::lock_guard<std::mutex> g(f->mutex);
  int64_t base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = static_cast<int64_t>(f->position); break;
    case FILE_END: {
      HostInfo info;
      if (const int e = compat::StatFd(f->fd(), info); e != 0) return fail(compat::ErrorFromErrno(e));
      base = static_cast<int64_t>(info.size);
      break;
    }
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  int64_t pos = 0;
  // Every check comes before the position is stored, so a failed seek leaves it where it was. A
  // position past the end is accepted and does not change the file by itself.
  if (__builtin_add_overflow(base, d, &pos)) return fail(ERROR_INVALID_PARAMETER);
  if (pos < 0) return fail(ERROR_NEGATIVE_SEEK);
  // Without `distanceHigh` the caller has no way to receive the upper half, so a position that
  // needs more than 32 bits is refused.
  if (!distanceHigh && pos > 0xFFFFFFFFLL) return fail(ERROR_INVALID_PARAMETER);
  f->position = static_cast<uint64_t>(pos);
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  const DWORD low = static_cast<DWORD>(static_cast<uint64_t>(pos));
  // 0xFFFFFFFF is also a valid low half, for example of position 0x1FFFFFFFF. Clearing the last
  // error lets the caller tell that from a failure.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

DWORD GetFileSize(HANDLE h, LPDWORD high) {
  auto f = compat::FileOf(h);
  if (!f) return INVALID_FILE_SIZE;
  HostInfo info;
  if (const int e = compat::StatFd(f->fd(), info); e != 0) {
    SetLastError(compat::ErrorFromErrno(e));
    return INVALID_FILE_SIZE;
  }
  if (high) *high = static_cast<DWORD>(info.size >> 32);
  const DWORD low = static_cast<DWORD>(info.size);
  // Same ambiguity as in SetFilePointer: a size whose low half is all ones is told from a failure
  // by the cleared last error.
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

BOOL SetEndOfFile(HANDLE h) {
  auto f = compat::FileOf(h);
  if (!f) return FALSE;
  if (!f->state().write) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> g(f->mutex);
  // Cuts the file at the current position or extends it with zero bytes up to there. The handle's
  // mutex keeps the position from moving during the call.
  if (::ftruncate(f->fd(), static_cast<off_t>(f->position)) != 0) return Fail(compat::ErrorFromErrno(errno));
  f->RestoreKeptTimes();
  return TRUE;
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = compat::FileOf(h);
  if (!f) return FALSE;
  HostInfo info;
  if (const int e = compat::StatFd(f->fd(), info); e != 0) return Fail(compat::ErrorFromErrno(e));
  if (creation) *creation = info.creation;
  if (lastAccess) *lastAccess = info.access;
  if (lastWrite) *lastWrite = info.write;
  return TRUE;
}

// Sets access and write time; the creation time is accepted without being applied. The given times
// also become the handle's kept times, which later writes through it put back.
BOOL SetFileTime(HANDLE h, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = compat::FileOf(h);
  if (!f) return FALSE;
  if (!f->writeAttributes()) return Fail(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> g(f->mutex);
  HostInfo now;
  if (const int e = compat::StatFd(f->fd(), now); e != 0) return Fail(compat::ErrorFromErrno(e));
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  const FILETIME* given[2] = {lastAccess, lastWrite};
  const FILETIME current[2] = {now.access, now.write};
  for (int i = 0; i < 2; ++i) {
    const FILETIME* t = given[i];
    // A null pointer or an all-zero value leaves that time alone: its slot stays UTIME_OMIT, for
    // the host call as well as for the kept times.
    if (!t || (t->dwLowDateTime == 0 && t->dwHighDateTime == 0)) continue;
    // All ones: keep the time as it is from now on.
    const FILETIME& value = (t->dwLowDateTime == 0xFFFFFFFFu && t->dwHighDateTime == 0xFFFFFFFFu) ? current[i] : *t;
    // Values with the top bit set do not fit a signed 64-bit tick count. Returning before futimens
    // means that a bad write time also leaves the access time unset.
    if (value.dwHighDateTime & 0x80000000u) return Fail(ERROR_INVALID_PARAMETER);
    times[i] = compat::ToTimespec(value);
  }
  if (::futimens(f->fd(), times) != 0) return Fail(compat::ErrorFromErrno(errno));
  for (int i = 0; i < 2; ++i) {
    // Merges into the earlier kept times, so setting just the write time does not forget an access
    // time kept before. A converted time has at most 999999900 ns and cannot be mistaken for
    // UTIME_OMIT.
    if (times[i].tv_nsec != UTIME_OMIT) {
      f->keptTimes[i] = times[i];
      f->timesKept = true;
    }
  }
  return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string_view p(pattern);
  size_t cut = std::u16string_view::npos;
  for (size_t i = 0; i < p.size(); ++i)
    if (compat::IsSep(p[i])) cut = i;
  std::u16string dir, last;
  // The folder part keeps its separator: "C:\dir\*.txt" splits into "C:\dir\" and "*.txt". Without
  // a separator a drive prefix is split off, so "C:*.txt" gives "C:" and "*.txt".
  if (cut != std::u16string_view::npos) {
    dir = p.substr(0, cut + 1);
    last = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == u':') {
    dir = p.substr(0, 2);
    last = p.substr(2);
  } else {
    last = p;
  }
  if (last.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!compat::ValidName(p, true)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<compat::FindObject>();
  // Without wildcards no folder needs to be listed here. The single entry bears the name as stored
  // on the host, which may differ in case from the one asked for.
  if (std::none_of(last.begin(), last.end(), compat::IsWild)) {
    const compat::Resolved r = compat::Resolve(p);
    if (r.error != 0) {
      SetLastError(compat::LookupError(r.error, r.host));
      return INVALID_HANDLE_VALUE;
    }
    find->entries.push_back(compat::FindData(compat::HostName(r.host), r.info));
  } else {
    const compat::Resolved r = compat::Resolve(dir);
    const fs::path& dirHost = r.host;
    if (r.error != 0 || !r.info.directory) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    const std::vector<int> compiled = compat::CompilePattern(last);
    std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
    std::error_code ec;
    for (fs::directory_iterator it(dirHost, ec), end; !ec && it != end; it.increment(ec)) {
      const std::u16string name = compat::HostName(it->path());
      if (!compat::Matcher(compiled, name).Run()) continue;
      HostInfo info;
      if (compat::StatPath(it->path(), info) != 0) continue;  // vanished or a dangling link
      found.emplace_back(compat::Fold(name), compat::FindData(name, info));
    }
    // The host lists a folder in no particular order, so entries are sorted by their upper-case
    // names to give a stable result.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The directory iterator leaves out "." and "..", so they are added here, ahead of the sorted
    // names and only if the pattern matches them: "*" does, "*.txt" does not. A drive folder has
    // neither.
    if (!compat::IsDriveFolder(dirHost)) {
      for (const char16_t* dot : {u".", u".."}) {
        HostInfo info;
        if (compat::Matcher(compiled, dot).Run() && compat::StatPath(dirHost / (dot[1] ? ".." : "."), info) == 0)
          find->entries.push_back(compat::FindData(dot, info));
      }
    }
    for (auto& e : found) find->entries.push_back(e.second);
  }
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  // Entry 0 was handed out by this call, so FindNextFileW continues with entry 1.
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return compat::NewHandle(find);
}

BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  auto find = compat::HandleAs<compat::FindObject>(h);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(find->mutex);
  // Reaching the end leaves `next` unchanged, so further calls keep failing with
  // ERROR_NO_MORE_FILES.
  if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  // The type is checked before anything is removed, so passing a file handle fails here and leaves
  // that handle open.
  if (!compat::HandleAs<compat::FindObject>(h)) return Fail(ERROR_INVALID_HANDLE);
  compat::RemoveHandle(h);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!compat::ValidName(path, false)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  const compat::Resolved r = compat::Resolve(path);
  if (r.error != 0) {
    SetLastError(compat::LookupError(r.error, r.host));
    return INVALID_FILE_ATTRIBUTES;
  }
  return compat::AttributesOf(r.info);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
  if (!compat::ValidName(path, false)) return Fail(ERROR_INVALID_NAME);
  const compat::Resolved r = compat::Resolve(path);
  if (r.error != 0) return Fail(compat::LookupError(r.error, r.host));
  // Folders have no read-only state here, so the request succeeds without touching the host.
  if (r.info.directory) return TRUE;
  // Setting the attribute clears the write bits of everyone, clearing it gives back the owner's
  // only: 0664 becomes 0444 and then 0644.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (r.info.mode & ~static_cast<mode_t>(0222))
                                                             : (r.info.mode | S_IWUSR);
  // The stored mode also holds the file type bits, which are masked off to leave only the
  // permission and special bits.
  if (::chmod(r.host.c_str(), mode & 07777) != 0) return Fail(compat::ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
  if (!compat::ValidName(path, false)) return Fail(ERROR_INVALID_NAME);
  compat::Shares& shares = compat::TheShares();
  std::lock_guard<std::mutex> g(shares.mutex);
  const compat::Resolved r = compat::Resolve(path);
  const fs::path& host = r.host;
  const HostInfo& info = r.info;
  if (compat::IsDriveFolder(host)) return Fail(ERROR_ACCESS_DENIED);
  if (r.error != 0) return Fail(compat::LookupError(r.error, host));
  // The host's unlink depends on the rights to the folder, not on the file's own mode, so a
  // read-only file has to be refused explicitly.
  if (info.directory || info.readOnly) return Fail(ERROR_ACCESS_DENIED);
  if (shares.Conflicts(info.key, compat::kDeleteAccess)) return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(host.c_str()) != 0) return Fail(compat::ErrorFromErrno(errno));
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  if (!path || !*path) return Fail(ERROR_PATH_NOT_FOUND);
  if (!compat::ValidName(path, false)) return Fail(ERROR_INVALID_NAME);
  const compat::Resolved r = compat::Resolve(path);
  if (r.error == 0) return Fail(ERROR_ALREADY_EXISTS);
  // Makes one level only. A missing parent is reported as ERROR_PATH_NOT_FOUND, not as the missing
  // file that ENOENT otherwise maps to, and EEXIST covers a name taken since the look-up.
  if (::mkdir(r.host.c_str(), 0777) != 0) {
    const int e = errno;
    if (e == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    return Fail(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : compat::ErrorFromErrno(e));
  }
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  if (!existing || !*existing || !target || !*target) return Fail(ERROR_PATH_NOT_FOUND);
  if (!compat::ValidName(existing, false) || !compat::ValidName(target, false)) return Fail(ERROR_INVALID_NAME);
  compat::Shares& shares = compat::TheShares();
  std::lock_guard<std::mutex> g(shares.mutex);
  const compat::Resolved source = compat::Resolve(existing);
  compat::Resolved destination = compat::Resolve(target);
  const fs::path& src = source.host;
  fs::path& dst = destination.host;
  if (compat::IsDriveFolder(src) || compat::IsDriveFolder(dst)) return Fail(ERROR_ACCESS_DENIED);
  const HostInfo& from = source.info;
  if (source.error != 0) return Fail(compat::LookupError(source.error, src));
  // Renaming needs the same consent from existing opens as deleting, for the source and below for
  // a file that is replaced.
  if (shares.Conflicts(from.key, compat::kDeleteAccess)) return Fail(ERROR_SHARING_VIOLATION);
  const HostInfo& to = destination.info;
  if (destination.error == 0) {
    if (to.key == from.key) {
      // The same entry named in other case: the name takes the case given.
      dst = dst.parent_path() / compat::System::Current().MapPath(target).filename();
      if (dst == src) return TRUE;
    } else {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
      // The host's rename would replace a read-only file, or an empty folder by another folder,
      // without complaint, so these cases are refused beforehand.
      if (to.directory || from.directory || to.readOnly) return Fail(ERROR_ACCESS_DENIED);
      if (shares.Conflicts(to.key, compat::kDeleteAccess)) return Fail(ERROR_SHARING_VIOLATION);
    }
  } else if (!compat::IsDirectory(dst.parent_path())) {
    return Fail(ERROR_PATH_NOT_FOUND);
  }
  if (::rename(src.c_str(), dst.c_str()) == 0) return TRUE;
  const int e = errno;
  // Only a failure across file systems can be made good by copying, and only for files when the
  // caller allowed it. Any other errno is final.
  if (e != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || from.directory) return Fail(compat::ErrorFromErrno(e));
  // Another host file system: copy with the times, then delete the source.
  std::error_code ec;
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(dst, ec);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // The copy starts with fresh times, so those read from the source before the move are applied.
  // The source is removed last, when the data is already in place.
  const timespec times[2] = {compat::ToTimespec(from.access), compat::ToTimespec(from.write)};
  ::utimensat(AT_FDCWD, dst.c_str(), times, 0);
  ::unlink(src.c_str());
  return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  return compat::CopyOut(compat::System::Current().tempPath(), size, buffer);
}
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return compat::CopyOut(compat::System::Current().windowsDirectory(), size, buffer);
}
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return compat::CopyOut(compat::System::Current().systemDirectory(), size, buffer);
}
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  // Converted before measuring, because the ANSI text can differ in length from the wide one and
  // the size counts bytes here.
  return compat::CopyOut(compat::WideToAnsi(compat::System::Current().systemDirectory()), size, buffer);
}
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  return compat::CopyOut(compat::System::Current().currentDirectory(), size, buffer);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) {
  if (!longPath || !*longPath) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string path(longPath);
  // There are no separate short names: an existing path is returned just as it was given, and a
  // missing one fails.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;  // its last error stands
  return compat::CopyOut(path, size, shortPath);
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
  if (!path || !*path) return Fail(ERROR_INVALID_PARAMETER);
  compat::System& system = compat::System::Current();
  std::u16string full = compat::CombinePath(system.currentDirectory(), path);
  // After combining with the current folder the path must have the form of a drive, a colon and a
  // backslash; other forms are not supported.
  if (full.size() < 3 || full[1] != u':' || full[2] != u'\\') return Fail(ERROR_NOT_SUPPORTED);
  // Drops one trailing backslash but keeps that of a drive root: "C:\work\" becomes "C:\work",
  // while "C:\" with its 3 characters stays.
  if (full.size() > 3 && full.back() == u'\\') full.pop_back();
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(ERROR_FILE_NOT_FOUND);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_DIRECTORY);
  system.setCurrentDirectory(std::move(full));
  return TRUE;
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  const compat::System& system = compat::System::Current();
  std::u16string folder;
  switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_LOCAL_APPDATA: folder = system.localAppDataPath(); break;
    case CSIDL_PERSONAL: folder = system.personalPath(); break;
    case CSIDL_COMMON_DOCUMENTS: folder = system.commonDocumentsPath(); break;
    default: return E_INVALIDARG;
  }
  // Failures from here on leave an empty string in the caller's buffer, which is taken to hold
  // MAX_PATH characters.
  path[0] = 0;
  if (folder.empty() || folder.size() >= MAX_PATH) return E_FAIL;
  const compat::Resolved r = compat::Resolve(folder);
  const fs::path& host = r.host;
  std::error_code ec;
  if (r.error != 0 || !r.info.directory) {
    if (!(csidl & CSIDL_FLAG_CREATE)) {
      // Without the create flag a missing folder is not a plain failure: the caller still gets the
      // path, and S_FALSE says that it is not there.
      compat::CopyOut(folder, MAX_PATH, path);
      return S_FALSE;
    }
    fs::create_directories(host, ec);
    if (ec || !fs::is_directory(host, ec)) return E_FAIL;
  }
  compat::CopyOut(folder, MAX_PATH, path);
  return S_OK;
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR buffer) {
  if (!path || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(path);
  if (!base.empty() && !compat::IsSep(base.back())) base += u'\\';
  // At most three characters of the prefix are used: folder "C:\Temp", prefix "abcd" and number
  // 0x1A2B give "C:\Temp\abc1A2B.TMP".
  if (prefix) base += std::u16string_view(prefix).substr(0, 3);
  auto nameOf = [&](UINT n) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string digits;
    // Builds the hexadecimal digits from the lowest up, without leading zeros; the loop runs at
    // least once so that 0 still yields a digit.
    do {
      digits.insert(digits.begin(), kHex[n & 0xF]);
      n >>= 4;
    } while (n);
    return base + digits + u".TMP";
  };
  auto put = [&](const std::u16string& name) {
    if (name.size() >= MAX_PATH) return false;
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    return true;
  };
  if (unique != 0) {
    // With a number given, only its low 16 bits are used, so 0x12345 becomes 0x2345. The name is
    // just composed; no file is created and nothing is checked on disk.
    const UINT n = unique & 0xFFFF;
    if (!put(nameOf(n))) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    return n;
  }
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  const UINT start = GetTickCount() & 0xFFFF;
  for (UINT i = 0; i < 0xFFFF; ++i) {
    // Visits each number once, starting from the clock and wrapping past 0xFFFF to 1: start 0xFFFE
    // gives 0xFFFF, then 1. Zero is left out because it is the failure result.
    const UINT n = (start + i) % 0xFFFF + 1;  // 1 .. 0xFFFF
    const std::u16string name = nameOf(n);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    // CREATE_NEW tests and claims the name in one step, so two callers cannot get the same one.
    // The empty file stays behind after the handle is closed.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      put(name);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // Saved at once, since the attribute query below overwrites the last error. If the name
    // exists, the clash is real and the next number is tried.
    const DWORD e = GetLastError();
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
      SetLastError(e);  // not a name clash: the folder refuses new files
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
}
