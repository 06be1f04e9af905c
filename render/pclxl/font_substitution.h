// Font substitution: which printer-resident font prints the text of a
// TrueType font instead of downloading it.
//
// The choice is made among the PDEV's name records of the device fonts:
// first through a substitution table (TrueType face name to device font
// name), kept in the printer's data or built from the device data's font
// records; then, when the settings allow it, by scoring every resident font
// on its name, on a built-in table of equivalent names, on its character
// set, pitch and family, italic state and weight.
//
// Scores are one byte per name record; a step never takes a score below 0
// nor above 255 (a font whose weight is far from the TrueType font's must
// not wrap around to a high score).
//
// The built-in equivalence table in use is process-wide: the full table of
// 15 groups until the first document start, then the short table of the
// three Latin groups (Arial, Courier New, Times New Roman) that every
// document start selects again.
#pragma once

#include "compat/win_types.h"
#include "compat/winddi_font.h"
#include "render/entry/device_data_set.h"

namespace render {

struct RenderPdev;

// Where a substitution table came from.
inline constexpr DWORD kFontSubstitutionFromPrinterData = 1;
inline constexpr DWORD kFontSubstitutionFromDeviceData = 2;

// One GlobalAlloc block: this header, then the list: UTF-16 strings, each
// NUL-terminated, in pairs {TrueType face name, device font name}, ended by
// an empty string. `bytes` counts the list's bytes from the first string to
// the end of the block (the ending empty string and any free room
// included); a table made here always ends with its empty string inside
// them. FreeFontSubstitutionTable frees it.
struct FontSubstitutionTable {
  DWORD source;  // kFontSubstitutionFrom...
  DWORD bytes;
};

inline const WCHAR* FontSubstitutionList(const FontSubstitutionTable* table) {
  return table ? reinterpret_cast<const WCHAR*>(table + 1) : nullptr;
}

// The table of the printer's data values "FontSubTableSize" and
// "FontSubTable" as `bytes` (`size` of them) hold it, read inside `size`: a
// pair whose strings are not both NUL-terminated inside it, a last odd
// byte, or the end of the bytes before the empty end string ends the table
// after the last whole pair. Null only when memory runs out (or `bytes` is
// null with a size).
FontSubstitutionTable* ReadFontSubstitutionTable(const BYTE* bytes, DWORD size, DWORD source);

// The largest "FontSubTableSize" taken from the printer's data; a larger
// one counts as no table there.
inline constexpr DWORD kMaxPrinterFontSubTableBytes = 1u << 20;

// The printer's table: from its printer data when "FontSubTableSize" is
// given, not 0, and the table can be read; otherwise built from the
// printer's device-data set (opened and closed here). Null when neither
// gives one.
FontSubstitutionTable* GetFontSubstitutionTable(HANDLE printer);

// The table of the device data's font records (kind 11, positions 1, 2, ...
// until the position past the last): for every text of a record's first
// text list, that text and the record's name. Null for a null set, a
// record that cannot be loaded or has no name, or when memory runs out.
FontSubstitutionTable* BuildFontSubstitutionTable(DeviceDataSet* set);

void FreeFontSubstitutionTable(FontSubstitutionTable* table);

// The string that follows the first key of `list` (a list of the table's
// form) equal to `key`, compared case-sensitively; null when there is none
// or either is null.
const WCHAR* FindMultiSzValue(const WCHAR* list, const WCHAR* key);

// ---------------------------------------------------------------------------
// The built-in table of equivalent font names.

inline constexpr DWORD kFullEquivalenceGroups = 15;
inline constexpr DWORD kShortEquivalenceGroups = 3;

// Selects the short table (the three Latin groups) for the whole process;
// called by every document start whose settings were derived.
void UseShortEquivalenceTable();
// Back to the state of a process that has started no document: the full
// table.
void UseFullEquivalenceTable();

// Mode 1: *count receives the number of groups of the table in use.
// Mode 2: *copy receives a new GlobalAlloc copy of name `index` of group
// `group`, or null when `index` is the group's number of names (its end).
// 1 on success; 0 for a group past the last one, an index past the end of
// its group, a failed allocation, another mode or a missing out argument.
int GetEquivalentFontName(int mode, DWORD* count, DWORD group, DWORD index, WCHAR** copy);

// a and b compared over the length of the shorter one, ASCII letters
// without case: 0 when equal, else another value; -1 when either is null.
int ComparePrefixNoCase(const WCHAR* a, const WCHAR* b);

// ---------------------------------------------------------------------------
// Matching.

// What the matching knows of one device font (a name record of the PDEV).
struct SubstituteCandidate {
  const WCHAR* name;    // UTF-16, NUL-terminated; null fails the matching
  BYTE charSet;
  BYTE pitchAndFamily;  // bit 0 set: proportional; family in the high four bits
  WORD weight;
  BYTE italic;          // not 0: italic
};

// Results of the matching steps.
inline constexpr int kSubstituteNone = 1;       // no substitute: the font is downloaded
inline constexpr int kSubstituteFound = 2;      // *index names the device font
inline constexpr int kSubstituteNoMemory = 3;
inline constexpr int kSubstituteNoMetrics = 4;  // the TrueType font has no IFIMETRICS
inline constexpr int kSubstituteFailed = 5;     // a missing argument or a failed step

// The index FindSubstituteDeviceFont gives when there is no substitute.
inline constexpr DWORD kNoSubstituteIndex = 0xFFFF;

// Through the table: the device font the table names for `face`, among
// `records` (`count` of them) those of the same name and the right kind of
// character set, the best of them by style and weight. An empty *tableSlot
// is filled with GetFontSubstitutionTable(printer). `scores`, when given,
// holds `count` bytes and receives the final scores.
int MatchSubstituteByTable(FontSubstitutionTable** tableSlot, FONTOBJ* fo, const WCHAR* face, HANDLE printer,
                           HANDLE engine, DWORD count, const SubstituteCandidate* records, DWORD* index,
                           BYTE* scores = nullptr);
// The table first; without an answer there, the best of all records by
// character set, equivalent names (or pitch and family), style and weight.
int MatchSubstituteByMetrics(FontSubstitutionTable** tableSlot, FONTOBJ* fo, const WCHAR* face, HANDLE printer,
                             HANDLE engine, DWORD count, const SubstituteCandidate* records, DWORD* index,
                             BYTE* scores = nullptr);

// The scoring steps. Each works on the records whose score is the top one
// (the largest byte) unless said otherwise.
//
// Adds 16 to each record at the top whose character set is of the same
// kind as `charSet`: both Western (below 3, or 255), or both the same other
// set.
void ScoreCharsetClass(BYTE* scores, DWORD count, const SubstituteCandidate* records, BYTE charSet);
// Adds to every record: 0 when its name or the face is empty or only one of
// them begins with "@"; 2 when its name is in the face's equivalence group;
// else 4 when it equals the face ignoring ASCII case; else 1. False for a
// record without a name.
bool ScoreEquivalentNames(BYTE* scores, DWORD count, const SubstituteCandidate* records, const WCHAR* face);
// Whether `name` matches a name of group `group` of the table in use
// (ComparePrefixNoCase). False for a group past the last.
bool IsInEquivalenceGroup(DWORD group, const WCHAR* name);
// The equivalence group of `face`: the first group with a name that
// matches it (ComparePrefixNoCase); -1 for none or an empty face.
int FindEquivalenceGroup(const WCHAR* face);
// The pitch-and-family score of device byte `device` against the TrueType
// font's byte `trueType`.
BYTE ScorePitchAndFamily(const WCHAR* face, BYTE device, BYTE trueType);
// Adds to each record at the top its style and weight score against a
// TrueType font that is `italic` with weight `weight`. False for missing
// arguments.
bool ScoreStyleAndWeight(BYTE* scores, DWORD count, const SubstituteCandidate* records, bool italic, WORD weight);

// The substitute of the TrueType font of `fo` among the PDEV's name
// records, as the settings ask (DDM 17 = 3 with DDM 292 = 2: the table
// only; with 292 = 0: the table, then the scores). 0 with *index (0xFFFF
// for no substitute); -1 on failure; 1 (index 0xFFFF) when the settings ask
// for no substitution.
int FindSubstituteDeviceFont(RenderPdev* pdev, FONTOBJ* fo, DWORD* index);

// The UTF-16 face name of metrics `ifi`, inside its cjThis bytes; null when
// it is not there.
const WCHAR* IfiFaceName(const IFIMETRICS* ifi);

}  // namespace render
