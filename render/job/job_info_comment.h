// The job-information comment inside the PJL trailer of a job: lines
// "@PJL COMMENT KPJOBINFO ..." that tell the device, or an accounting step
// after it, what the job is without reading its PCL XL stream: the
// page-description language and its version, the kind of job, copies,
// duplex, N-up, poster, booklet, page order, slip sheets, toner saving, the
// page counts, and one PAGEINFO line per physical page with its size, colour
// mode, input tray and duplex side.
//
// The record is made at the document's start, each page start adds the
// entry of its physical page, the job's end copies the job-level values
// into it, and the trailer writes its lines in pieces that never split a
// line. Every value written into a line loses CR, LF and the other control
// characters.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The entry of one physical page.
struct JobInfoPageEntry {
  int32_t mode;         // index of the mode table: 0 UNKNOWN, 1 COLOR, 2 MONOCHROME, 3 EMPTY
  int32_t colors;       // the number of colours (always 0)
  DWORD inTray;         // the input tray's number
  int32_t duplex;       // index of the duplex table: 0 SIMPLEX, 1 DUPLEX, 2 TUMBLE
  int32_t orientation;  // index of the orientation table
  DWORD position;
  char size[16];  // "210.0X297.0", "*..." for a custom size; NUL-terminated
};
static_assert(sizeof(JobInfoPageEntry) == 40);

// A chunk of page entries (GlobalAlloc, as its entries).
struct JobInfoPageChunk {
  JobInfoPageEntry* entries;
  DWORD capacity;
  DWORD count;
  JobInfoPageChunk* next;
};

// The page entries in chunks: the first holds 100; a full list enlarges its
// last chunk by 100 entries at a time up to 1,600, then adds a new chunk of
// 100. Positions count from 1; `current` is the entry last appended or
// sought (0 none).
struct JobInfoPageList {
  JobInfoPageChunk* first;
  JobInfoPageChunk* last;
  DWORD count;
  DWORD current;
};

// A new empty list (GlobalAlloc); null when memory runs out.
JobInfoPageList* NewJobInfoPageList();
// Frees the list and its chunks. Nothing for null.
void FreeJobInfoPageList(JobInfoPageList* list);
// A new zero-filled entry at the end, made current; null (nothing changed)
// when the list cannot grow.
JobInfoPageEntry* AppendJobInfoPage(JobInfoPageList* list);
// Makes entry `position` (from 1) current and answers it; null for 0 or a
// position past the count (the current entry then stays).
JobInfoPageEntry* SeekJobInfoPage(JobInfoPageList* list, DWORD position);

// The line numbers, the index into `present`.
inline constexpr int kJobInfoLineVersion = 1;
inline constexpr int kJobInfoLinePhysicalPages = 19;
inline constexpr int kJobInfoLinePageInfo = 24;
inline constexpr int kJobInfoLineEnd = 26;
inline constexpr int kJobInfoFieldSize = 27;  // the sub-fields of PAGEINFO: 27 to 33
inline constexpr int kJobInfoFieldPosition = 33;

// What the comment is built from, one per job (GlobalAlloc, zero-filled),
// released with the job's output; the values are indices into the tables
// of the lines unless said otherwise.
struct KpJobInfoComment {
  JobInfoPageList* pages;
  int32_t pdlType;      // 3: PCLXL
  char pdlVersion[64];  // "major.minor.build"
  int32_t jobType;
  int32_t storedJobType;
  int32_t jobCopies;   // copies the device makes of the job (collated)
  int32_t pageCopies;  // copies the device makes of each page
  int32_t duplexType;
  int32_t nup;     // logical pages per side
  int32_t poster;  // poster tiles
  int32_t bookletType;
  int32_t bookletThreshold;  // sheets per booklet set
  int32_t outTray;
  int32_t outTrayNumber;  // the number after OUTBIN
  int32_t pageOrder;
  int32_t staple;
  int32_t punch;
  int32_t punchPosition;
  int32_t fold;
  int32_t slipSheet;
  int32_t tonerSave;
  DWORD logicalPages;
  DWORD physicalPages;  // the entries that are not EMPTY, counted by the first writer call
  DWORD estimatedSheets;
  int32_t passThrough;  // pass-through escapes allowed
  BYTE lineEnd[4];      // LF
  int32_t lineEndLength;
  int32_t present[34];  // [n] not 0: line n (1 to 26) or PAGEINFO sub-field n (27 to 33) is written
  int32_t currentLine;  // the line the next writer call resumes at; 0 before the first
  int32_t currentPage;  // the entry (from 1) line 24 writes next
  int32_t pageCount;    // the entries, counted by the first writer call
  WORD status;
};

// At every document start: the record made, with an empty page list and
// lines VERSION, BEGIN and END present, when the PDEV has none; its line
// end set to LF. -1 for a null PDEV or when the record or its list cannot
// be had (the PDEV is then left without one).
int InitJobInfoComment(RenderPdev* pdev);
// Copies the job-level values into the record from the job settings, the
// page layout and the page counters, once per job before the trailer.
// Nothing without a record.
void FillJobInfoComment(RenderPdev* pdev);
// The entry of the physical page being started (`customSize` 1 when its
// paper goes as a custom size): its size (the smaller dimension first), its
// colour mode (EMPTY when no colour code was chosen for it), its input tray
// and duplex side. A form-making job gets the entry of its first page only.
// 0; -1 for a null PDEV or when the list cannot grow (the page is then
// missing from the lines).
int UpdateJobInfoPageEntry(RenderPdev* pdev, int customSize);
// The entry of the fax cover page (the job data's item 8195): A4 or Letter
// by the cover data's byte 13, monochrome, tray 0, one-sided; the sheet
// counted. 0; -1 for a null PDEV or when the list cannot grow.
int AddCoverPageEntry(RenderPdev* pdev);
// The comment's lines into `buffer` (`size` bytes, no terminator),
// resumable: *more 1 when lines remain for the next call, 0 when the block
// is complete (the next call starts again at its first line). A line is
// never split. The bytes placed; -1 for a missing argument or a line that
// does not fit even an empty buffer.
int WriteJobInfoLines(KpJobInfoComment* record, char* buffer, DWORD size, int* more);
// ESC "%-12345X" and a NUL into `buffer` (10 bytes): 9; -310 for null.
int WriteUel(char* buffer);
// `text` in the ANSI code page with its NUL into `buffer` of `size`
// bytes: its length; -310 for a null argument or when it does not fit,
// -340 when the conversion fails.
int CopyWideAsAnsi(const WCHAR* text, char* buffer, DWORD size);
// `text` with its NUL into `buffer` of `size` bytes: its length; -310 for
// a null argument or when it does not fit, -320 for a length that does
// not fit an int.
int CopyAnsiText(const char* text, char* buffer, DWORD size);
// Frees the record and its page list. Nothing for null.
void ReleaseJobInfoComment(RenderPdev* pdev);

}  // namespace render
