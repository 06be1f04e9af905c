// The framework's two diagnostic outputs, both off unless switched on.
//
// Debug log: "<drive root>DEBUG_LOG\DEBUG_LOG.txt", appended to through CLog
// streams (CreateFileW and WriteFile at the file's end, the file shared for
// reading and writing). Its switch word is the key "Log" of section "Log" in the log
// configuration file (the driver's ".cfg"), decimal or "0x" hexadecimal,
// read once per process; any non-zero word opens the file. The main content
// is dumps of the public and private DEVMODE (settings/devmode_dump.h).
//
// Trace log: one line "yyyy/mm/dd hh:mm:ss KPPS[LEVEL]: ..." per message,
// appended to "<temp>\<base name>.log" when the level threshold is set.
//
// The state of both is process-wide and guarded by locks: lines written
// through different CLog objects on different threads never interleave.
// Texts are narrow UTF-8.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace Kppf {

// Bits of the switch word that the plug-ins test.
constexpr DWORD kDebugLogPublicDevmode = 0x1;        // public DEVMODE fields
constexpr DWORD kDebugLogDevmodeFields = 0x2;        // dmFields bits
constexpr DWORD kDebugLogPrivateDevmode = 0x4;       // private-section features
constexpr DWORD kDebugLogRenderMerge = 0x10000;      // render side: OEMDM_MERGE
constexpr DWORD kDebugLogRenderConvert = 0x20000;    // render side: OEMDM_CONVERT
constexpr DWORD kDebugLogRenderPdev = 0x40000;       // render side: PDEV calls
constexpr DWORD kDebugLogUiMerge = 0x1000000;        // UI side: OEMDM_MERGE
constexpr DWORD kDebugLogUiConvert = 0x2000000;      // UI side: OEMDM_CONVERT
constexpr DWORD kDebugLogUiDocumentSheets = 0x4000000;  // UI side: document property sheets

// Sets the log configuration path when it is still empty (the first caller
// decides it; later calls are ignored).
void SetDebugLogConfigPath(const std::u16string& path);
std::u16string GetDebugLogConfigPath();

// Once per process (later calls return at once): reads the switch word from
// the configuration path (GetPrivateProfileStringW, section "Log", key
// "Log", 261 characters, the current word in decimal as the default; the
// text is parsed with ParseIntAutoBase) and, when it is not 0, opens the log
// file for appending. A missing file, section or key leaves the word 0 and
// creates nothing; a file that cannot be opened leaves the log failed, and
// everything written through CLog is dropped.
void InitDebugLog();
// The switch word, after InitDebugLog.
DWORD GetDebugLogSwitches();
// True when any of `bits` is set in the switch word (after InitDebugLog).
bool IsDebugLogOn(DWORD bits);

// The Windows drive root: GetWindowsDirectoryW up to and including its first
// backslash ("C:\"), cached once found; empty when it has none.
std::u16string GetWindowsDriveRoot();
// The drive root followed by "DEBUG_LOG" and a backslash, once that folder
// exists or is created (then cached). When it cannot be created the path is
// returned without the backslash and nothing is cached.
std::u16string GetDebugLogFolder();

// Closes the log file and forgets everything the debug log has read and
// cached (the word goes back to 0, the configuration path to empty), as the
// module's unload does (ReleaseFrameworkAtUnload): after it the
// once-per-process initialisation runs again.
void CloseDebugLog();

// A narrow output stream onto the debug log, for one writer at a time.
// Construction runs InitDebugLog and switches on left adjustment of padded
// fields. Text collects in the stream's own line buffer and goes to the log
// file, under the log's lock, at every flush and at destruction; while the
// log is off or failed the stream is bad and drops everything.
class CLog : public std::ostream {
 public:
  CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;
  // Writes what is left, then detaches.
  ~CLog() override;

 private:
  class Sink : public std::streambuf {
   public:
    ~Sink() override;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    std::string pending_;
  };
  Sink sink_;
};

// One dump line: `name` left-adjusted in a field of 25 characters (a longer
// name is not cut), "=  ", `value`, a line feed; then a flush.
void WriteDumpLine(std::ostream& log, const std::string& name, const std::string& value);

// Trace levels; a message is written when the threshold is not 0 and the
// level is at least the threshold.
constexpr int32_t kTraceNone = 0;
constexpr int32_t kTraceInfo = 1;
constexpr int32_t kTraceNotice = 2;
constexpr int32_t kTraceWarn = 3;
constexpr int32_t kTraceError = 4;
constexpr int32_t kTraceAssert = 5;

// Process-wide trace settings, 0 and empty at start (the trace log is off);
// nothing in the plug-ins changes them.
void SetTraceLogThreshold(int32_t threshold);
int32_t GetTraceLogThreshold();
// The file's base name (without ".log"); a name with a path separator or a
// drive colon is refused and the old name kept. False when refused.
bool SetTraceLogBaseName(const std::u16string& baseName);
std::u16string GetTraceLogBaseName();

// Formats one trace line: "KPPS[<level name>]: ", then "<file>(<line>): "
// with the file name after its last backslash when `file` is not empty, then
// "<function>: " when `function` is not empty, then the message made from
// `format` (printf rules); the whole line cut to 255 bytes (never inside a
// UTF-8 sequence). A level outside 0 to 5 is named by its number. The line
// goes to AppendTraceLine. Returns -1 for a null format, else 0 (written or
// filtered out, or dropped because it could not be written).
int WriteTraceLog(int32_t level, const char* file, int line, const char* function, const char* format, ...);

// The trace call of the UI commands: formats `format` (printf rules) into a
// line of at most 259 characters and drops it; nothing is written anywhere.
// True when the line fitted; false for a null format, a format that cannot
// be formatted, or a longer line.
bool TraceFormat(const char* format, ...);

// Appends the local time "yyyy/mm/dd hh:mm:ss ", `text` (without one
// trailing line feed) and CR LF to "<GetTempPathW><base name>.log", opened
// with GENERIC_WRITE, no sharing and OPEN_ALWAYS. Writers of this process
// take turns; an open that meets another process's writer is retried a few
// times. False, with nothing written, when there is no base name or
// temporary folder or the file cannot be opened or written.
bool AppendTraceLine(const std::string& text);

}  // namespace Kppf
