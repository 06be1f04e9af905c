/*
 * Turns the PJL text a device sends back into status variables and job records on a MonitoredPort.
 * ReadPjlReplies reads the port in bounded steps, ParseRead puts the text carried from the last
 * read in front of the new bytes, and FeedPjlReply, under the port lock, has DispatchPjlReply
 * choose a parser by the reply's first line. A reply ends at a form feed; until then a parser
 * leaves the cursor where it must resume, and ReplyParserState remembers which parser that was.
 * Job records take two steps: a START or END line opens a pending record, and the NAME line that
 * follows supplies the job id and commits it.
 */
#include "jobmon/status/reply_parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "compat/codepage.h"
#include "compat/timeapi.h"
#include "jobmon/status/job_list.h"
#include "jobmon/status/monitored_port.h"
#include "jobmon/status/port_channel.h"
#include "jobmon/status/status_publication.h"
#include "jobmon/status/status_variables.h"
#include "jobmon/text_helpers.h"

namespace jobmon {
namespace {

constexpr char kFormFeed = '\f';
// CommitJobRecord waits this long after it has stored an end record.
constexpr DWORD kEndRecordSettleMs = 100;
// JobName cuts a longer name to this length and then requires equal lengths, so a name of 30
// characters can match only a JCID of exactly 24.
constexpr size_t kJcidMatchLength = 24;
constexpr size_t kDisplayUnits = 32;
constexpr DWORD kDisplayValueTag = 16;
constexpr size_t kServiceTagChars = 7;
constexpr size_t kLanguageChars = 16;
// The service tag and language parsers write their variable only while the request status has this
// value; the field in port.status is filled either way.
constexpr LONG kRequestActive = 1;

// Results of a keyword handler.
enum class Line {
  kNext,     // go on at *out
  kMore,     // the line (or its continuation) is not complete: wait for the next read
  kEndReply  // the parse ends: the rest of the reply is skipped
};

using Handler = Line (*)(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port);

// A row matches by prefix and the first match wins. The handler gets the text just after the word.
// A line that is not complete is handed over again from its start, so a handler must return kMore
// before it changes anything.
struct Keyword {
  const char* word;
  Handler handler;
};

// --- text ---------------------------------------------------------------

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The end of the line at `p`: its LF, or a form feed that comes first;
// null when the text ends first.
const char* LineEnd(const char* p) {
  for (; *p; ++p)
    if (*p == '\n' || *p == kFormFeed) return p;
  return nullptr;
}

// The start of the line after the one at `p` (a form feed ends a line and
// is not passed); null when the line is not complete.
const char* NextLine(const char* p) {
  const char* end = LineEnd(p);
  if (!end) return nullptr;
  // A form feed stays in front of the caller, since WalkLines must still see it to know that the
  // reply is complete.
  return *end == '\n' ? end + 1 : end;
}

// The line at `p` and the lines after it that begin with a tab; the start
// of the next line that does not. Null until it can be seen where they end.
const char* NextEntry(const char* p) {
  // For "A\n\tB\nC" the result is the C. For "A\n\tB\n" it is null, because another tab line could
  // still arrive; a form feed there would settle it.
  const char* q = NextLine(p);
  while (q && *q == '\t') q = NextLine(q);
  if (q && !*q) return nullptr;  // a continuation may still come
  return q;
}

// The value of a line: the text between `p` and CR, LF or a form feed.
size_t ValueLength(const char* p) {
  size_t n = 0;
  while (p[n] && p[n] != '\r' && p[n] != '\n' && p[n] != kFormFeed) ++n;
  return n;
}

const char* FindFormFeed(const char* p) { return std::strchr(p, kFormFeed); }

// A decimal number; false without a digit. Saturates at 0xFFFFFFFF.
bool ParseDecimal(const char* p, DWORD* value) {
  if (*p < '0' || *p > '9') return false;
  uint64_t v = 0;
  // Clamping after each digit keeps the product far below the 64-bit limit, however long the
  // number is: "4294967296" gives 4294967295.
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(*p - '0'), 0xFFFFFFFFu);
  *value = static_cast<DWORD>(v);
  return true;
}

// Skips the reply to its form feed: at it, complete; else skip mode with
// the cursor at the end.
int SkipToFormFeed(const char* p, const char** cursor, ReplyParserState& state) {
  if (const char* ff = FindFormFeed(p)) {
    *cursor = ff;
    // The cursor is left on the form feed, not after it: FeedPjlReply steps over it once the reply
    // is finished.
    return kReplyComplete;
  }
  // Makes DispatchPjlReply drop the text of later reads up to the form feed, instead of looking
  // for a command in it.
  state.skipMode = true;
  *cursor = p + std::strlen(p);
  return kReplyIncomplete;
}

// --- the job-information records ------------------------------------------

StatusVariable* JobInfoVariable(MonitoredPort& port) { return FindVariable(port, "PrintingJobInfo2", false); }

// Null when memory runs out; the callers then set the pending size and flags to 0 as well, so that
// the three stay in step.
HeapBuffer<BYTE> NewRecord() { return HeapBuffer<BYTE>(static_cast<BYTE*>(HeapZeroAlloc(sizeof(PrintingJobInfoRecord)))); }

// Copies bytes, so the offset need not be aligned for a DWORD.
void PutDword(BYTE* record, size_t offset, DWORD value) { std::memcpy(record + offset, &value, sizeof value); }

DWORD GetDword(const BYTE* record, size_t offset) {
  DWORD value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// Tells CommitJobRecord whether a record is a start still waiting for its end, which decides
// between queueing and replacing.
bool IsStartOnly(DWORD flags) { return (flags & kJobInfoStarted) && !(flags & kJobInfoEnded); }

// --- the status variables the parsers write ---------------------------------

// A word table row and the first row whose word begins `value`.
struct WordValue {
  const char* word;
  DWORD number;
};

// Matching by prefix lets a CR or other text follow the word. Because the first row wins, a word
// that begins another hides it when it stands earlier. A value without a row leaves the variable
// as it was.
template <size_t N>
void SetVariableFromWord(MonitoredPort& port, const char* name, const WordValue (&table)[N], const char* value) {
  for (const WordValue& row : table)
    if (StartsWith(value, row.word)) {
      SetVariableDword(port, name, row.number);
      return;
    }
}

// PrinterOptConfig: a count, then sorted {option, value, extra} entries.
struct OptEntry {
  WORD option;
  WORD value;
  DWORD extra;
};
// Entries are copied to and from the variable's bytes as a block, so the struct must have exactly
// the stored size with no padding.
static_assert(sizeof(OptEntry) == 8);

std::vector<OptEntry> ReadOptions(const StatusVariable& row) {
  std::vector<OptEntry> out;
  const DWORD size = VariableDataSize(row);
  // kVariableSize is not a byte count, and fewer than 4 bytes cannot hold the count; both read as
  // an empty list.
  if (!row.data || size == kVariableSize || size < 4) return out;
  DWORD count = GetDword(row.data.get(), 0);
  // The stored count is not relied on beyond the bytes that are there: 20 bytes hold (20 - 4) / 8
  // = 2 entries, even if the count says 5.
  count = std::min<DWORD>(count, (size - 4) / sizeof(OptEntry));
  out.resize(count);
  if (count) std::memcpy(out.data(), row.data.get() + 4, count * sizeof(OptEntry));
  return out;
}

// An empty list is still written, as a block of 4 bytes holding the count 0.
void WriteOptions(StatusVariable& row, const std::vector<OptEntry>& entries) {
  std::vector<BYTE> block(4 + entries.size() * sizeof(OptEntry));
  PutDword(block.data(), 0, static_cast<DWORD>(entries.size()));
  if (!entries.empty()) std::memcpy(block.data() + 4, entries.data(), entries.size() * sizeof(OptEntry));
  SetVariableBytes(&row, block.data(), static_cast<DWORD>(block.size()), false);
}

// Keeps the list free of duplicates and sorted by option, then value. With {1,1} and {6001,6001}
// present, {1001,1001} goes between them. A row without data starts from an empty list.
void AddOption(MonitoredPort& port, WORD option, WORD value) {
  StatusVariable* row = FindVariable(port, "PrinterOptConfig", false);
  if (!row) return;
  std::vector<OptEntry> entries = ReadOptions(*row);
  for (const OptEntry& e : entries)
    if (e.option == option && e.value == value) return;
  const OptEntry add{option, value, 0};
  auto at = std::find_if(entries.begin(), entries.end(), [&](const OptEntry& e) {
    return e.option > option || (e.option == option && e.value > value);
  });
  entries.insert(at, add);
  WriteOptions(*row, entries);
}

void RemoveOption(MonitoredPort& port, WORD option, WORD value) {
  StatusVariable* row = FindVariable(port, "PrinterOptConfig", false);
  if (!row || !row->data) return;
  std::vector<OptEntry> entries = ReadOptions(*row);
  const size_t before = entries.size();
  std::erase_if(entries, [&](const OptEntry& e) { return e.option == option && e.value == value; });
  // Written back only if an entry went, so a reply that changes nothing leaves the variable
  // untouched.
  if (entries.size() != before) WriteOptions(*row, entries);
}

// PrinterBinConfig: a count, then 12-byte tray records {tray id, tray kind,
// paper size, level, type, orientation}.
constexpr DWORD kBinRecordSize = 12;

// Changes the kind of the first record with this tray id and does nothing when there is none. The
// edit is made in a copy, which then goes through SetVariableBytes as a whole.
void SetTrayKind(MonitoredPort& port, WORD trayId, WORD kind) {
  StatusVariable* row = FindVariable(port, "PrinterBinConfig", false);
  if (!row || !row->data) return;
  const DWORD size = VariableDataSize(*row);
  if (size == kVariableSize || size < 4) return;
  std::vector<BYTE> block(row->data.get(), row->data.get() + size);
  // Limits the loop to whole records inside the block: 40 bytes hold (40 - 4) / 12 = 3, whatever
  // the count says.
  const DWORD count = std::min<DWORD>(GetDword(block.data(), 0), (size - 4) / kBinRecordSize);
  for (DWORD i = 0; i < count; ++i) {
    BYTE* record = block.data() + 4 + i * kBinRecordSize;
    WORD id = 0;
    std::memcpy(&id, record, sizeof id);
    if (id != trayId) continue;
    // The kind is the second WORD of the record, right after the tray id.
    std::memcpy(record + 2, &kind, sizeof kind);
    SetVariableBytes(row, block.data(), size, false);
    return;
  }
}

// --- keyword handlers -------------------------------------------------------

// Consumes the line (and, where a table allows it, its continuation lines).
Line SkipLine(const char* after, const char** out, ReplyParserState&, MonitoredPort&) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  return Line::kNext;
}

// Takes the tab lines too. No keyword begins with a tab, so one left behind would count as an
// unknown line and end the parse of a variables reply.
Line SkipEntry(const char* after, const char** out, ReplyParserState&, MonitoredPort&) {
  const char* next = NextEntry(after);
  if (!next) return Line::kMore;
  *out = next;
  return Line::kNext;
}

// DISPLAY="<UTF-8 text>": PrinterDisplay (the value 16, then up to 32
// UTF-16 units in 64 bytes, zero padding to 132 bytes).
Line Display(const char* after, const char** out, ReplyParserState&, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  // A line of another form is consumed and the last display text stays.
  if (after[0] != '=' || after[1] != '"') return Line::kNext;
  const char* text = after + 2;
  size_t n = 0;
  while (text[n] && text[n] != '\r' && text[n] != '\n' && text[n] != kFormFeed) ++n;
  if (n > 0 && text[n - 1] == '"') --n;  // the closing quote
  std::u16string units;
  if (n > 0) {
    // The first call only measures and the second converts. If the measuring fails, the text stays
    // empty and a blank display is stored.
    const int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0);
    if (count > 0) {
      units.resize(static_cast<size_t>(count));
      MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(n), units.data(), count);
    }
  }
  for (char16_t& u : units)
    if (u == u'\u2713') u = u'V';
  if (units.size() > kDisplayUnits) {
    units.resize(kDisplayUnits);
    // Half of a surrogate pair is not kept.
    if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.back() = 0;
  }
  // The layout is 4 bytes of tag, 64 of text and 64 of padding, which makes 132. SetVariableData
  // gets no length, so the record must have the full size expected for this variable.
  struct {
    DWORD tag;
    char16_t text[kDisplayUnits];
    BYTE padding[64];
  } record{};
  static_assert(sizeof record == 132);
  record.tag = kDisplayValueTag;
  // A text of 32 units fills the array without a terminator; the zero padding behind it then ends
  // the string. Shorter texts end in the zeros set by the initializer.
  std::copy(units.begin(), units.end(), record.text);
  // Units 24 to 32 framed by the two private-use marks are blanked.
  if (record.text[23] == 0xE001 && record.text[31] == 0xE002)
    for (size_t i = 23; i < 32; ++i) record.text[i] = u' ';
  if (StatusVariable* row = FindVariable(port, "PrinterDisplay", true)) SetVariableData(row, &record, false);
  return Line::kNext;
}

// Opens the pending record without a job id; the NAME line commits it. A second START before a
// NAME replaces the record that was pending.
Line JobStart(const char* after, const char** out, ReplyParserState&, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  BeginJobStartRecord(port);
  return Line::kNext;
}

Line JobEnd(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  // The next page number is then counted from zero, not against the last page of the job that
  // ended.
  state.pageCounter = 0;
  // An end the device reports without a job record in hand starts none.
  if (StatusVariable* row = JobInfoVariable(port); row && row->data) BeginJobEndRecord(port);
  return Line::kNext;
}

// CANCELED and RESULT: no value marks a PostScript job canceled by the host
// (its NAME line then follows without a job); HOST_CANCELED ends the job.
Line Canceled(const char* after, const char** out, ReplyParserState&, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  // "CANCELED" without "=" and "RESULT=" with nothing after it are treated alike: both count as
  // having no value.
  const char* value = after[0] == '=' ? after + 1 : nullptr;
  if (!value || ValueLength(value) == 0) {
    // JobName consumes this flag: the next NAME line not in the MSJOB form clears it and is passed
    // over.
    if (port.job.framing.isPostScript) port.job.hostCanceled = TRUE;
  } else if (StartsWith(value, "HOST_CANCELED")) {
    port.job.ended = TRUE;
    EndJobBookkeeping(port, true);
  }
  return Line::kNext;
}

// NAME: the job the reply is about, by "MSJOB <id>" or by the JCID the job
// was sent with; the pending record is handed on with its id.
Line JobName(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  // Without "=" this points at the line's end, where no name form matches, so the reply ends with
  // kEndReply unless a host cancel is pending.
  const char* value = after[0] == '=' ? after + 1 : after + ValueLength(after);
  DWORD jobId = 0;
  bool found = false;
  if (StartsWith(value, "\"MSJOB ")) {
    // The prefix with its quote and space is 7 characters long, so "MSJOB 42" in quotes is read
    // from the 4 and gives job 42. Without a digit nothing is found and nothing is committed.
    found = ParseDecimal(value + 7, &jobId);
  } else {
    if (port.job.framing.isPostScript && port.job.hostCanceled) {
      // Cleared here so that one cancel passes over one NAME line; the next one is matched against
      // the jobs again.
      port.job.hostCanceled = FALSE;
      return Line::kNext;
    }
    const char* text = nullptr;
    if (value[0] == '"')
      text = value + 1;
    else if (StartsWith(value, "03"))
      text = value;
    else
      return Line::kEndReply;
    size_t n = 0;
    while (n < kJcidMatchLength && text[n] && text[n] != '"' && text[n] != '\r' && text[n] != '\n' &&
           text[n] != kFormFeed)
      ++n;
    // An empty name matches no job (a job without a JCID has an empty one).
    if (n == 0) return Line::kNext;
    // A start record is looked up by streamJcid and an end record by sentJcid. Two fields are
    // needed because the first is wiped once it has matched. Without a pending record the start
    // field is used.
    const bool endRecord = state.pending && (state.pendingFlags & kJobInfoEnded);
    for (JobNode* job = port.jobHead; job; job = job->next) {
      char* jcid = endRecord ? job->sentJcid : job->streamJcid;
      if (std::strlen(jcid) != n || std::memcmp(jcid, text, n) != 0) continue;
      jobId = job->jobId;
      found = true;
      // Wiping the name lets a later start with the same JCID find the next job in the list that
      // carries it, rather than this one again.
      if (!endRecord) std::memset(job->streamJcid, 0, sizeof job->streamJcid);
      break;
    }
  }
  // A known job without a pending record changes no record. If the commit fails, the pending
  // record stays for a later NAME line.
  if (found && state.pending) CommitJobRecord(port, jobId);
  return Line::kNext;
}

// The value of a variables line: after "=", or in an INQUIRE reply the
// next line. Null when there is none.
const char* VariableValue(const char* rest, const ReplyParserState& state) {
  // "OUTBIN=OUTTRAY1" and the INQUIRE form "OUTBIN\r\nOUTTRAY1\r\n" both give a pointer to
  // "OUTTRAY1". A form feed right after the first line means that no value came.
  if (state.inquire) {
    const char* next = NextLine(rest);
    return next && *next != kFormFeed ? next : nullptr;
  }
  while (*rest == ' ') ++rest;
  return *rest == '=' ? rest + 1 : nullptr;
}

// COATED stands before COATED2 and so also catches it. That is harmless while both map to 17; with
// different numbers the longer word would have to come first.
constexpr WordValue kPaperTypeWords[] = {
    {"NORMAL", 16}, {"HEAVY", 18},  {"OHP", 2},       {"CARD", 3},    {"RECYCLE", 16}, {"COATED", 17}, {"LABEL", 6},
    {"ENVELOPE", 7}, {"MLIGHT", 11}, {"COATED2", 17}, {"SHEAVY", 18}, {"NOSEL", 14},   {"USER", 19},
};
constexpr WordValue kOnOffWords[] = {{"ON", 1}, {"OFF", 0}};
constexpr WordValue kMtDirWords[] = {{"SHORT", 0}, {"LONG", 1}};
constexpr WordValue kOutbinWords[] = {{"OUTTRAY1", 1}, {"OUTTRAY2", 2}};

// The rest of a variables handler: `apply` runs once the whole entry is
// there.
template <class Apply>
Line VariableEntry(const char* after, const char** out, Apply apply) {
  // The entry is consumed even if `apply` finds no usable value, so a bad value costs that one
  // variable and not the rest of the reply.
  const char* next = NextEntry(after);
  if (!next) return Line::kMore;
  *out = next;
  apply();
  return Line::kNext;
}

Line PowerSaveTime(const char* rest, const char** out, ReplyParserState& state, MonitoredPort& port) {
  return VariableEntry(rest, out, [&] {
    // "POWERSAVETIME2=30" arrives here as "2=30" and sets OppPowerSaveTime2 to 30;
    // "POWERSAVETIME=15" sets OppPowerSaveTime to 15. Text that is not a number changes nothing.
    const bool second = rest[0] == '2';
    DWORD minutes = 0;
    const char* value = VariableValue(second ? rest + 1 : rest, state);
    if (value && ParseDecimal(value, &minutes))
      SetVariableDword(port, second ? "OppPowerSaveTime2" : "OppPowerSaveTime", minutes);
  });
}

// "POWERSAVE" also begins "POWERSAVETIME", which it hands on.
Line PowerSave(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port) {
  // In a variables reply the longer word lands here as well, because WalkLines stops at the first
  // matching row and POWERSAVE is listed first.
  if (StartsWith(after, "TIME")) return PowerSaveTime(after + 4, out, state, port);
  return SkipEntry(after, out, state, port);
}

// PAPERTYPE<n> (OppPaperType1..5, other trays OppPaperType), PAPERSORT.
Line Paper(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port) {
  return VariableEntry(after, out, [&] {
    if (StartsWith(after, "TYPE")) {
      const char* p = after + 4;
      DWORD tray = 0;
      const bool numbered = ParseDecimal(p, &tray);
      while (*p >= '0' && *p <= '9') ++p;
      char name[] = "OppPaperType0";
      const char* variable = "OppPaperType";
      // "PAPERTYPE3=HEAVY" sets OppPaperType3 to 18. No number, or one outside 1 to 5, falls back
      // to the name without a digit.
      if (numbered && tray >= 1 && tray <= 5) {
        // Overwrites the 0 that ends the template name, the last character before the terminator.
        name[sizeof name - 2] = static_cast<char>('0' + tray);
        variable = name;
      }
      if (const char* value = VariableValue(p, state)) SetVariableFromWord(port, variable, kPaperTypeWords, value);
    } else if (StartsWith(after, "SORT")) {
      if (const char* value = VariableValue(after + 4, state)) SetVariableFromWord(port, "OppPaperSort", kOnOffWords, value);
    }
  });
}

Line Intray(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port) {
  return VariableEntry(after, out, [&] {
    // Other lines that begin with INTRAY are still consumed, but set nothing.
    if (!StartsWith(after, "MTDIR")) return;
    if (const char* value = VariableValue(after + 5, state)) SetVariableFromWord(port, "OppIntrayMTDir", kMtDirWords, value);
  });
}

Line Outbin(const char* after, const char** out, ReplyParserState& state, MonitoredPort& port) {
  return VariableEntry(after, out, [&] {
    if (const char* value = VariableValue(after, state)) SetVariableFromWord(port, "OppOuttray", kOutbinWords, value);
  });
}

// Configuration: INTRAY<n>TYPE=LARGE/NORMAL sets tray n's kind.
Line ConfigTray(const char* after, const char** out, ReplyParserState&, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  // One digit is accepted and TYPE must follow at once: "INTRAY2TYPE=LARGE" gives tray 2 the kind
  // 3, while "INTRAY10TYPE" is passed over.
  if (after[0] < '1' || after[0] > '9' || !StartsWith(after + 1, "TYPE")) return Line::kNext;
  // Starts behind the digit and the four letters of TYPE. The search stops at `next`, so an equals
  // sign on a later line is not taken for this one.
  const char* eq = after + 5;
  while (eq < next && *eq != '=') ++eq;
  if (eq >= next) return Line::kNext;
  const WORD tray = static_cast<WORD>(after[0] - '0');
  if (StartsWith(eq + 1, "LARGE"))
    SetTrayKind(port, tray, 3);
  else if (StartsWith(eq + 1, "NORMAL"))
    SetTrayKind(port, tray, 2);
  return Line::kNext;
}

Line ConfigDuplex(const char* after, const char** out, ReplyParserState&, MonitoredPort& port) {
  const char* next = NextLine(after);
  if (!next) return Line::kMore;
  *out = next;
  // The line's presence alone means the option is there. ParsePjlConfigReply removed it at the
  // start of the reply, so a reply without this line leaves it out.
  AddOption(port, 1, 1);
  return Line::kNext;
}

// OUT TRAYS with a continuation line OUTTRAY2: the second output tray.
Line ConfigOutTrays(const char* after, const char** out, ReplyParserState&, MonitoredPort& port) {
  // The second tray is named only on a tab line, so the whole entry must have arrived before the
  // search starts.
  const char* next = NextEntry(after);
  if (!next) return Line::kMore;
  *out = next;
  for (const char* line = NextLine(after); line && line < next && *line == '\t'; line = NextLine(line))
    if (StartsWith(line + 1, "OUTTRAY2")) {
      AddOption(port, 6001, 6001);
      break;
    }
  return Line::kNext;
}

constexpr Keyword kStatusKeywords[] = {{"CODE", SkipLine}, {"DISPLAY", Display}, {"ONLINE", SkipLine}};
constexpr Keyword kEojKeywords[] = {{"END", SkipLine}, {"NAME", JobName}, {"PAGE", SkipLine}};
constexpr Keyword kJobKeywords[] = {{"START", JobStart},     {"END", JobEnd},       {"NAME", JobName},
                                    {"PAGE", SkipLine},      {"DISPLAY", Display},  {"CANCELED", Canceled},
                                    {"RESULT", Canceled}};
constexpr Keyword kVariableKeywords[] = {
    {"COPIES", SkipEntry},  {"ORIENTATION", SkipEntry},  {"RET", SkipEntry},     {"ECONOMODE", SkipEntry},
    {"INTRAY", Intray},     {"POWERSAVE", PowerSave},    {"PAPER", Paper},       {"TIMEOUT", SkipEntry},
    {"DUPLEX", SkipEntry},  {"BINDPOSITION", SkipEntry}, {"POWERSAVETIME", PowerSaveTime}, {"OUTBIN", Outbin},
};
// PAPER, LANGUAGES and the like need only SkipLine here: their tab lines match no keyword, and a
// configuration reply passes over unknown lines one by one.
constexpr Keyword kConfigKeywords[] = {{"INTRAY", ConfigTray},  {"DUPLEX", ConfigDuplex}, {"OUT TRAYS", ConfigOutTrays},
                                       {"PAPER", SkipLine},     {"LANGUAGES", SkipLine},  {"USTATUS", SkipLine},
                                       {"MEMORY", SkipLine}};

// kEndsParse gives up the rest of the reply at the first unknown line; kSkipped passes over that
// line and goes on.
enum class Unknown { kEndsParse, kSkipped };

// Walks the reply line by line: each line goes to the first keyword of
// `table` that it begins with.
template <size_t N>
int WalkLines(const char* text, const char** cursor, const Keyword (&table)[N], Unknown unknown,
              ReplyParserState& state, MonitoredPort& port) {
  const char* p = text;
  for (;;) {
    if (*p == kFormFeed) {
      *cursor = p;
      return kReplyComplete;
    }
    // All complete lines are used up but no form feed has come; the next read continues here with
    // the same parser.
    if (!*p) {
      *cursor = p;
      return kReplyIncomplete;
    }
    const Keyword* row = nullptr;
    for (const Keyword& k : table)
      if (StartsWith(p, k.word)) {
        row = &k;
        break;
      }
    if (!row) {
      const char* next = NextLine(p);
      // With "DISP" at the end of a read, the rest of DISPLAY may still follow, so a line is
      // judged unknown only when it is complete.
      if (!next) {  // may still become a keyword
        *cursor = p;
        return kReplyIncomplete;
      }
      if (unknown == Unknown::kSkipped) {
        p = next;
        continue;
      }
      return SkipToFormFeed(p, cursor, state);
    }
    const char* out = p;
    // On kMore the cursor goes back to the start of the line, keyword included, so that the line
    // is matched anew with more text. `out` is used for kNext alone.
    switch (row->handler(p + std::strlen(row->word), &out, state, port)) {
      case Line::kNext:
        p = out;
        break;
      case Line::kMore:
        *cursor = p;
        return kReplyIncomplete;
      case Line::kEndReply:
        return SkipToFormFeed(p, cursor, state);
    }
  }
}

// A reply of one value: parsed once its form feed is there.
const char* WholeReply(const char* text, const char** cursor) {
  // Without the form feed the cursor stays at the start, so the parser sees the whole body again
  // and has not acted on half of it.
  const char* ff = FindFormFeed(text);
  *cursor = ff ? ff : text;
  return ff;
}

// --- parsers ----------------------------------------------------------------

int ParsePjlStatusReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  return WalkLines(text, cursor, kStatusKeywords, Unknown::kEndsParse, state, port);
}

int ParsePjlEojReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  return WalkLines(text, cursor, kEojKeywords, Unknown::kEndsParse, state, port);
}

int ParsePjlJobReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  return WalkLines(text, cursor, kJobKeywords, Unknown::kEndsParse, state, port);
}

int ParsePjlVariablesReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  return WalkLines(text, cursor, kVariableKeywords, Unknown::kEndsParse, state, port);
}

int ParsePjlConfigReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  // DispatchPjlReply sets kReplyComplete just before a fresh reply. When a reply goes on after
  // another read the value is kReplyIncomplete, and the options already found in its first part
  // must not be removed again.
  if (state.lastResult == kReplyComplete) {
    RemoveOption(port, 1001, 1001);
    RemoveOption(port, 1, 1);
  }
  return WalkLines(text, cursor, kConfigKeywords, Unknown::kSkipped, state, port);
}

// "@PJL INQUIRE <name>": every variable handler whose keyword begins the
// body, each taking its value from the next line.
int ParsePjlInquireReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  if (!WholeReply(text, cursor)) return kReplyIncomplete;
  // Makes VariableValue look on the next line. It must be switched off again before a variables
  // reply, whose values follow "=".
  state.inquire = true;
  // The loop does not stop at a match: POWERSAVETIME fits two rows, and both write the same value.
  // Incomplete lines need no handling, as WholeReply has seen the form feed.
  for (const Keyword& k : kVariableKeywords)
    if (StartsWith(text, k.word)) {
      const char* ignored = nullptr;
      k.handler(text + std::strlen(k.word), &ignored, state, port);
    }
  state.inquire = false;
  return kReplyComplete;
}

// "<n>\r\n\f": the pages of the device's current job.
int ParsePjlPageReply(const char* text, const char** cursor, ReplyParserState& state, MonitoredPort& port, DWORD) {
  if (!WholeReply(text, cursor)) return kReplyIncomplete;
  DWORD page = 0;
  if (!ParseDecimal(text, &page) || page == 0) return kReplyComplete;
  StatusVariable* row = JobInfoVariable(port);
  // Pages are counted into an existing job record; without one of the right size the number is
  // dropped.
  if (!row || !row->data || VariableDataSize(*row) != sizeof(PrintingJobInfoRecord)) return kReplyComplete;
  PrintingJobInfoRecord record;
  std::memcpy(&record, row->data.get(), sizeof record);
  // A record without pages belongs to a job that has just begun, so a number left from an earlier
  // job must not be subtracted.
  if (record.pagesPrinted == 0) state.pageCounter = 0;
  // A number below the last one starts a new count (the device restarted
  // its pages) rather than taking pages away.
  if (page < state.pageCounter) state.pageCounter = 0;
  // The device reports a running number, so only the growth is added. Pages 1, 2, 3 add one each;
  // if 1 follows, the counter has been set back to 0 and the total becomes 4.
  record.pagesPrinted += page - state.pageCounter;
  state.pageCounter = page;
  SetVariableData(row, &record, true);
  return kReplyComplete;
}

// "PAGECOUNT=<n>" (or only "<n>"): PageCount.
int ParsePjlPageCountReply(const char* text, const char** cursor, ReplyParserState&, MonitoredPort& port, DWORD) {
  if (!WholeReply(text, cursor)) return kReplyIncomplete;
  // The literal is 10 characters long, so parsing starts at the first digit in either form.
  const char* p = StartsWith(text, "PAGECOUNT=") ? text + 10 : text;
  DWORD count = 0;
  if (!ParseDecimal(p, &count)) return kReplyComplete;
  if (StatusVariable* row = FindVariable(port, "PageCount", true)) SetVariableData(row, &count, true);
  return kReplyComplete;
}

int ParsePjlServiceTagReply(const char* text, const char** cursor, ReplyParserState&, MonitoredPort& port, DWORD) {
  if (!WholeReply(text, cursor)) return kReplyIncomplete;
  const size_t n = std::min(ValueLength(text), kServiceTagChars);
  // Cleared first so that a shorter tag leaves no characters of the last one behind.
  std::memset(port.status.serviceTag, 0, sizeof port.status.serviceTag);
  std::memcpy(port.status.serviceTag, text, n);
  if (port.status.serviceTagStatus == kRequestActive)
    if (StatusVariable* row = FindVariable(port, "ServiceTag", true)) {
      // The variable takes a fixed block of 32 bytes, zero filled after the tag; the serviceTag
      // field must not grow beyond that.
      BYTE value[32] = {};
      std::memcpy(value, port.status.serviceTag, sizeof port.status.serviceTag);
      SetVariableData(row, value, false);
    }
  return kReplyComplete;
}

int ParsePjlLanguageReply(const char* text, const char** cursor, ReplyParserState&, MonitoredPort& port, DWORD) {
  if (!WholeReply(text, cursor)) return kReplyIncomplete;
  // An unknown language is stored as 0, which replaces the number from an earlier reply.
  port.status.displayLanguage = PjlLanguageNumber(text);
  if (port.status.displayLanguageStatus == kRequestActive) SetVariableDword(port, "DisplayLang", port.status.displayLanguage);
  return kReplyComplete;
}

// An INQUIRE reply carries the variable's name on the command line itself, so DispatchPjlReply has
// to start its body earlier.
bool IsInquire(const PjlReplyCommand& row) { return row.parser == ParsePjlInquireReply; }

}  // namespace

// The bound must equal the number of rows, since an empty row would hand a null prefix to strlen.
// No prefix here begins another, so order does not matter; a longer form of an existing prefix
// would have to stand before it.
const PjlReplyCommand kPjlReplyCommandTable[11] = {
    {"@PJL INFO STATUS", ParsePjlStatusReply},        {"@PJL USTATUS EOJ", ParsePjlEojReply},
    {"@PJL USTATUS DEVICE", ParsePjlStatusReply},     {"@PJL USTATUS JOB", ParsePjlJobReply},
    {"@PJL USTATUS PAGE", ParsePjlPageReply},         {"@PJL INFO PAGECOUNT", ParsePjlPageCountReply},
    {"@PJL INFO VARIABLES", ParsePjlVariablesReply},  {"@PJL INQUIRE", ParsePjlInquireReply},
    {"@PJL INFO CONFIG", ParsePjlConfigReply},        {"@PJL INFO SERVICETAG", ParsePjlServiceTagReply},
    {"@PJL DINQUIRE LANG", ParsePjlLanguageReply},
};
// Stands in when no reply is under way, so `current` can be followed without a null check; its
// null parser sends DispatchPjlReply to the table.
const PjlReplyCommand kNoReplyCommand = {nullptr, nullptr};

HeapObject<ReplyParserState> CreateReplyParserState() { return MakeHeapObject<ReplyParserState>(); }

// Forgets the reply in progress but keeps the pending record and the page counter, so a START can
// still be committed by a NAME in a later reply.
void ResetReplyParser(ReplyParserState& state) {
  state.haveUnfinished = false;
  state.unfinished.reset();
  state.unfinishedLength = 0;
  state.current = &kNoReplyCommand;
  state.lastResult = kReplyComplete;
  state.skipMode = false;
  state.inquire = false;
  state.repeats = 0;
}

// Drops the pending record too. FeedPjlReply uses this after publishing, so a START or END still
// without a job by then is lost.
void FullResetReplyParser(ReplyParserState& state) {
  ResetReplyParser(state);
  state.pending.reset();
  state.pendingSize = 0;
  state.pendingFlags = 0;
}

void FreeJobInfoQueue(JobInfoRecord*& head) {
  while (head) {
    // Read before the record is freed. At the end the caller's head is null, so the queue can be
    // filled again at once.
    JobInfoRecord* next = head->next;
    HeapObjectDeleter<JobInfoRecord>()(head);
    head = next;
  }
}

DWORD JobInfoQueueCount(const JobInfoRecord* head) {
  DWORD n = 0;
  for (; head; head = head->next) ++n;
  return n;
}

// The number is the word's position counted from 1, so the order of the list is part of the result
// and new words belong at its end. "GERMAN\r\n" gives 3, since a prefix is enough; null or an
// unknown name gives 0.
DWORD PjlLanguageNumber(const char* name) {
  static constexpr const char* kLanguages[] = {
      "ENGLISH", "FRENCH",  "GERMAN",     "ITALIAN", "SPANISH", "DANISH",    "DUTCH",   "FINNISH",  "NORWEGIAN", "POLISH",
      "PORTUGUESE", "SWEDISH", "CHINESE", "JAPANESE", "BRAZILIAN", "RUSSIAN", "TURKISH", "CZECH", "HUNGARIAN"};
  if (!name) return 0;
  for (size_t i = 0; i < std::size(kLanguages); ++i) {
    const size_t n = std::strlen(kLanguages[i]);
    if (n <= kLanguageChars && std::strncmp(name, kLanguages[i], n) == 0) return static_cast<DWORD>(i + 1);
  }
  return 0;
}

// Replaces a record that is still pending; the old one is freed by the assignment.
void BeginJobStartRecord(MonitoredPort& port) {
  if (!port.status.parser) return;
  ReplyParserState& state = *port.status.parser;
  state.pending = NewRecord();
  state.pendingSize = state.pending ? sizeof(PrintingJobInfoRecord) : 0;
  state.pendingFlags = state.pending ? (kJobInfoStarted | kJobInfoHasData) : 0;
}

void BeginJobEndRecord(MonitoredPort& port) {
  if (!port.status.parser) return;
  StatusVariable* row = JobInfoVariable(port);
  if (!row) return;
  ReplyParserState& state = *port.status.parser;
  state.pending = NewRecord();
  state.pendingSize = state.pending ? sizeof(PrintingJobInfoRecord) : 0;
  // The end record inherits the flags of the record now in the variable, except for
  // kJobInfoHasData, which is set anew according to whether the queue holds anything.
  DWORD flags = row->recordFlags & ~kJobInfoHasData;
  if (port.status.jobInfoQueue) flags |= kJobInfoHasData;
  state.pendingFlags = state.pending ? (flags | kJobInfoEnded) : 0;
}

// An end record overwrites the variable, a start behind a waiting start is queued, and any other
// record replaces both the variable and the queue. Returns false, with the pending record kept, if
// nothing was stored.
bool CommitJobRecord(MonitoredPort& port, DWORD jobId) {
  if (!port.status.parser) return false;
  ReplyParserState& state = *port.status.parser;
  // FeedPjlReply already holds this lock when a NAME line leads here, so it must be one that the
  // same thread can take again.
  EnterPortLock(&port);
  StatusVariable* row = JobInfoVariable(port);
  bool done = false;
  if (row && state.pending) {
    BYTE* record = state.pending.get();
    PutDword(record, kJobInfoJobIdOffset, jobId);
    const DWORD flags = state.pendingFlags;
    if ((flags & kJobInfoEnded) && row->data) {
      done = SetVariableData(row, record, true) != 0;
      if (done) {
        row->recordFlags = flags;
        // The port lock stays held during this wait, so other users of the lock wait too.
        Sleep(kEndRecordSettleMs);
      }
    } else if (IsStartOnly(flags) && row->data && IsStartOnly(row->recordFlags)) {
      // A second start while the first waits: queued behind it (a device
      // that reports starts without ends fills the queue only to its bound).
      HeapObject<JobInfoRecord> entry;
      // At the bound no entry is made: `done` stays false and the record remains pending.
      if (JobInfoQueueCount(port.status.jobInfoQueue) < kMaxQueuedJobRecords) entry = MakeHeapObject<JobInfoRecord>();
      if (entry) {
        std::memcpy(entry->data, record, sizeof entry->data);
        entry->flags = flags;
        entry->changed = true;
        // Walking the links rather than the records makes an empty queue no special case: `tail`
        // is then the head itself.
        JobInfoRecord** tail = &port.status.jobInfoQueue;
        while (*tail) tail = &(*tail)->next;
        *tail = entry.release();
        done = true;
      }
    } else {
      // Allocated before the variable is written, so that running out of memory changes neither
      // the variable nor the queue.
      HeapObject<JobInfoRecord> entry = MakeHeapObject<JobInfoRecord>();
      if (entry && SetVariableData(row, record, true)) {
        row->recordFlags = flags;
        std::memcpy(entry->data, record, sizeof entry->data);
        entry->flags = flags;
        entry->changed = true;
        // The old entries give way to a single one with the same data as the variable; later
        // starts are queued behind it.
        FreeJobInfoQueue(port.status.jobInfoQueue);
        port.status.jobInfoQueue = entry.release();
        done = true;
      }
    }
    if (done) {
      state.pending.reset();
      state.pendingSize = 0;
      state.pendingFlags = 0;
      // The record now stands for another job state, so page numbers are counted from zero again.
      state.pageCounter = 0;
    }
  }
  LeavePortLock(&port);
  return done;
}

// Takes one step with the text at the cursor: goes on skipping, resumes the parser of an
// unfinished reply, or finds the parser for a new one. Text that fits none of these is skipped up
// to the next form feed.
int DispatchPjlReply(const char* /*text*/, const char** cursor, ReplyParserState& state, MonitoredPort& port,
                     DWORD flags) {
  const char* p = *cursor;
  if (state.skipMode) {
    if (!*p) return kReplyComplete;
    if (const char* ff = FindFormFeed(p)) {
      state.skipMode = false;
      *cursor = ff;
      return kReplyComplete;
    }
    *cursor = p + std::strlen(p);
    return kReplyIncomplete;
  }
  // The text now starts in the middle of a reply and has no command to look for. A half-received
  // command line also gives kReplyIncomplete, but no parser is set then, so the table is searched
  // again.
  if (state.lastResult == kReplyIncomplete && state.current->parser)
    return state.current->parser(p, cursor, state, port, flags);
  for (const PjlReplyCommand& row : kPjlReplyCommandTable) {
    const size_t n = std::strlen(row.prefix);
    if (std::strncmp(p, row.prefix, n) != 0) continue;
    const char* end = LineEnd(p);
    // The prefix fits but its line is cut off; the check after the loop then waits for the rest.
    if (!end) break;
    // A fresh reply, also when its first line came in an earlier read.
    state.current = &row;
    state.lastResult = kReplyComplete;
    // For INQUIRE the body starts on the same line after one space, as in "OUTBIN\r\nOUTTRAY1";
    // for the others it is the next line, or the form feed if that ends the first.
    const char* body = IsInquire(row) ? p + n + 1 : (*end == '\n' ? end + 1 : end);
    // With nothing after INQUIRE the step over the space would pass the line's end, so the body is
    // pulled back to it.
    if (IsInquire(row) && body > end) body = end;
    return row.parser(body, cursor, state, port, flags);
  }
  // "@PJL INF" may still become a known command. A complete unknown line, or text not starting
  // with "@", cannot, and is skipped.
  if (p[0] == '@' && !LineEnd(p)) {
    *cursor = p;
    return kReplyIncomplete;
  }
  state.skipMode = true;
  return SkipToFormFeed(p, cursor, state);
}

// Handles at most one reply per call and tells the caller what to do with the text at the cursor:
// kFeedNext to go on, kFeedKeep to carry it to the next read, kFeedStop to drop it.
int FeedPjlReply(const char* text, const char** cursor, MonitoredPort& port, DWORD flags, bool publish) {
  if (!port.status.parser) return kFeedStop;
  ReplyParserState& state = *port.status.parser;
  EnterPortLock(&port);
  const int result = DispatchPjlReply(text, cursor, state, port, flags);
  state.lastResult = result;
  int feed = kFeedNext;
  if (result == kReplyComplete) {
    if (publish) {
      PublishChangedVariables(port);
      ResetErrorVariables(port, true);
      PublishPortStatusAll(port);
      FullResetReplyParser(state);
    } else {
      ResetReplyParser(state);
    }
    // The cursor can also be at the end of the text here, where there is nothing to step over.
    if (**cursor == kFormFeed) ++*cursor;
  } else if (state.skipMode) {
    *cursor += std::strlen(*cursor);
  } else {
    const char* rest = *cursor;
    const size_t length = std::strlen(rest);
    // Detects a reply that no longer grows. The same rest is kept the first time, kept again with
    // `repeats` at 1 the second time, and given up the third time.
    const bool same = state.haveUnfinished && length == state.unfinishedLength &&
                      (length == 0 || std::memcmp(rest, state.unfinished.get(), length) == 0);
    if (length > kMaxUnfinishedBytes || (same && state.repeats >= 1)) {
      // Given up: the rest of this reply is skipped up to its form feed.
      ResetReplyParser(state);
      // Must come after the reset, which clears skip mode. The cursor is at the end, so ParseRead
      // carries nothing over.
      state.skipMode = true;
      *cursor = rest + length;
      feed = kFeedKeep;
    } else {
      state.repeats = same ? 1 : 0;
      // This copy serves the comparison on the next call; the text that is parsed again is carried
      // by ParseRead in replyCarry.
      HeapText copy(static_cast<char*>(HeapZeroAlloc(length + 1)));
      if (!copy) {
        ResetReplyParser(state);
        feed = kFeedStop;
      } else {
        std::memcpy(copy.get(), rest, length);
        state.unfinished = std::move(copy);
        state.unfinishedLength = static_cast<DWORD>(length);
        state.haveUnfinished = true;
        feed = kFeedKeep;
      }
    }
  }
  LeavePortLock(&port);
  return feed;
}

namespace {

// Parses the carried text and `bytes` of a read; the rest of an unfinished
// reply is carried again.
void ParseRead(MonitoredPort& port, const char* bytes, size_t n, bool publish) {
  const size_t carried = port.status.replyCarry ? std::strlen(port.status.replyCarry.get()) : 0;
  // The extra byte stays zero and ends the string.
  HeapText text(static_cast<char*>(HeapZeroAlloc(carried + n + 1)));
  if (!text) {
    // Without room for both the carried reply is given up.
    port.status.replyCarry.reset();
    // The parser would otherwise resume a reply whose beginning has just been thrown away.
    if (port.status.parser) ResetReplyParser(*port.status.parser);
    text.reset(static_cast<char*>(HeapZeroAlloc(n + 1)));
    if (!text) return;
    std::memcpy(text.get(), bytes, n);
  } else {
    if (carried) std::memcpy(text.get(), port.status.replyCarry.get(), carried);
    std::memcpy(text.get() + carried, bytes, n);
  }
  // Already copied into `text`; it is filled again below only if a reply is left unfinished.
  port.status.replyCarry.reset();
  const char* cursor = text.get();
  while (*cursor) {
    const int r = FeedPjlReply(text.get(), &cursor, port, 0, publish);
    if (r == kFeedKeep) {
      if (*cursor) {
        // The cursor points into `text`, which is freed on return, so the rest needs its own copy.
        // If that fails, the parser is reset, since it could not resume without the text.
        port.status.replyCarry = CopyText(cursor);
        if (!port.status.replyCarry && port.status.parser) ResetReplyParser(*port.status.parser);
      }
      break;
    }
    if (r == kFeedStop) break;
  }
}

}  // namespace

// Ports that are not bidirectional have nothing to read, which counts as success. FALSE means that
// the status document could not be started.
BOOL ReadPjlReplies(MonitoredPort& port, bool publish) {
  if (!(port.endpoint.kind & kKindBidi)) return TRUE;
  const bool usb = port.endpoint.kind & kKindUsb;
  bool opened = false;
  // A document that is already open is used and left open; `opened` records whether this call has
  // to close it.
  if (!port.state.Has(kPortDocOpen)) {
    if (!PortStartStatusDoc(port)) {
      if (usb) {
        port.device.state.Set(kDeviceSilent);
        port.device.portMode = 0;
      }
      return FALSE;
    }
    port.state.Set(kPortDocOpen);
    opened = true;
  }
  const DWORD ask = usb ? kUsbReadSize : kOtherReadSize;
  // One byte more than the largest read, for the terminator. kOtherReadSize must therefore not
  // exceed kUsbReadSize.
  BYTE buffer[kUsbReadSize + 1];
  DWORD total = 0;
  for (DWORD reads = 0; reads < kMaxReadsPerCall; ++reads) {
    DWORD got = 0;
    // The result is not checked: a read that delivers nothing leaves `got` at 0 and ends the loop.
    PortRead(port, buffer, ask, &got);
    got = std::min(got, ask);
    buffer[got] = 0;
    // The text ends at the first zero byte, while `total` below counts all the bytes read.
    const size_t n = std::strlen(reinterpret_cast<const char*>(buffer));
    // Runs after an empty read too: the carried text is then parsed again unchanged, and this is
    // how FeedPjlReply notices that a reply has stopped growing.
    ParseRead(port, reinterpret_cast<const char*>(buffer), n, publish);
    total += got;
    if (got == 0 || total >= kMaxBytesPerCall) break;
  }
  if (opened) {
    PortEndDoc(port);
    port.state.Clear(kPortDocOpen);
  }
  return TRUE;
}

// Appends what the port delivers to `buffer`, growing it as needed. `length` does not count the
// zero kept behind the data, so it stays below `capacity` once a block exists.
BOOL ReadPortToBuffer(MonitoredPort& port, HeapBuffer<BYTE>& buffer, DWORD& capacity, DWORD& length) {
  if (!buffer) capacity = length = 0;
  DWORD total = 0;
  for (DWORD reads = 0; reads < kMaxReadsPerCall; ++reads) {
    // Two bytes are the least that is useful: one to read into and one for the terminator.
    if (capacity - length < 2) {
      const DWORD grown = capacity + kReadBufferStep;
      HeapBuffer<BYTE> bigger(static_cast<BYTE*>(HeapZeroAlloc(grown)));
      // The old block is still in place, so the caller keeps what was read so far.
      if (!bigger) return FALSE;
      if (length) std::memcpy(bigger.get(), buffer.get(), length);
      buffer = std::move(bigger);
      capacity = grown;
    }
    const DWORD room = capacity - length - 1;
    DWORD got = 0;
    const BOOL ok = PortRead(port, buffer.get() + length, room, &got);
    got = std::min(got, room);
    // Counted and terminated before the result is checked, so bytes that came with a failed read
    // are kept.
    length += got;
    buffer.get()[length] = 0;
    if (!ok) return FALSE;
    total += got;
    if (got == 0 || total >= kMaxBytesPerCall) break;
  }
  return TRUE;
}

}  // namespace jobmon
