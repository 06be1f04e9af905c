// The page store of the output channel: the table of stored pages (one
// 116-byte StoredPageEntry each, stored_pages.h), the table of their
// extents in the spool file (12 bytes each: start, end, first record), and
// the recorder that marks, among a stored page's bytes in the spool, where
// its page start, page end and layout changes belong (records of an 8-byte
// header {WORD type, WORD payload length, DWORD distance to the page's next
// record, 0 for the last} and their payload).
//
// While a page is stored the channel is in mode 2: every byte of the page
// goes to the end of the spool. A replay copies a page's bytes back into
// the stream and turns each record into what the replay's options ask for.
// The replay walks the records by their distances only inside the page's
// extent: a record that points backwards, past the page's end, or whose
// payload runs past it ends the replay of that page with -1.
#pragma once

#include "compat/win_types.h"

namespace render {

struct RenderPdev;
struct PclXlOutputChannel;

inline constexpr WORD kStoredPageEntryBytes = 116;
inline constexpr WORD kPageExtentBytes = 12;

// Spool record types.
inline constexpr WORD kSpoolRecordPageStart = 0;
inline constexpr WORD kSpoolRecordEndPage = 1;
inline constexpr WORD kSpoolRecordEndFormStream = 2;
inline constexpr WORD kSpoolRecordLayout = 3;
inline constexpr WORD kSpoolRecordClipToPage = 4;

// Payload lengths of the page-start and layout records.
inline constexpr WORD kPageStartRecordBytes = 52;
inline constexpr WORD kLayoutRecordBytes = 76;

// Replay options: which records become operators.
inline constexpr DWORD kReplayPageStart = 0x01;  // type 0: the page start
inline constexpr DWORD kReplayEndPage = 0x02;    // type 1: EndPage
inline constexpr DWORD kReplayLayout = 0x08;     // type 3: the page transform
inline constexpr DWORD kReplayClipToPage = 0x10;  // type 4: SetClipToPage

// A page number with this bit means "no page".
inline constexpr WORD kNoStoredPage = 0x8000;

// readSpoolRecordHeader's answer at the end of the page.
inline constexpr int kSpoolPageEnd = 3;
inline constexpr int kSpoolReadFailed = 255;

struct SpoolRecordHeader {
  WORD type;
  WORD length;
  DWORD distance;  // to the page's next record header; 0 for the last
};

// The transforms a replay places the page's layout records with: none
// (the records' own), one (the tile or slot offset, applied after each
// record's), or three for a booklet side of several pages a side, of which
// each record's flags choose one (0x100 the third, else 0x80 the second,
// else the first); such a record of flag 0x80 or 0x40 is then moved by the
// booklet's creep margin (see ReplayLayoutRecord).
struct ReplayTransforms {
  int count;  // 0, 1 or 3
  float matrix[3][6];
};

// A new store from `firstPage` on: page base `firstPage`, count 0, both
// tables with `growth` records, the recorder idle, a new spool file. Any
// failure frees both tables: -1.
int InitPageStore(PclXlOutputChannel* channel, WORD firstPage, WORD growth);
// The entry of `page` out of (into) the table. -1 for a page outside page
// base .. page base + capacity - 1, or a null argument.
int ReadPageStoreEntry(PclXlOutputChannel* channel, WORD page, void* entry);
int WritePageStoreEntry(PclXlOutputChannel* channel, WORD page, const void* entry);
// Begins storing `page`, which must be page base + page count: the buffer
// is flushed, the tables grow when full, the page's entry is zeroed and its
// extent starts at the spool's end; the recorder records; mode 2.
int AppendPageStoreEntry(PclXlOutputChannel* channel, WORD page);
// Ends the page being stored: flushed (mode 2 needed), its extent closed,
// the recorder idle, mode 1, page count + 1.
int FlushPageStore(PclXlOutputChannel* channel);
// A record of `type` with `length` payload bytes at the spool's end, after
// the page's bytes written so far (the buffer is flushed first); the
// previous record's distance is patched. -1 without an open spool or when
// not recording.
int WriteSpoolMarker(PclXlOutputChannel* channel, WORD type, WORD length, const void* payload);

// Starts replaying stored `page` (page base <= page < base + count) with
// the recorder idle. -1 for a page that is not stored, an extent that does
// not lie inside the spool or a first record outside its page.
int BeginPageReplay(PclXlOutputChannel* channel, WORD page);
// The record header at the read position, which must be the next record:
// 0 with the next record found; kSpoolPageEnd (the recorder idle) at the
// page's end; kSpoolReadFailed when reading failed; -1 when the record or
// its distance leaves the page.
int ReadSpoolRecordHeader(PclXlOutputChannel* channel, SpoolRecordHeader* header);
// `length` bytes at the read position; -1 when they are not all there.
int ReadSpoolPayload(PclXlOutputChannel* channel, WORD length, void* buffer);

// Sends stored page A (with stored page B sharing its sheet, or
// kNoStoredPage) with the replay `options`, `transforms` (null: none), the
// sheet's colour (fixed colour when `forced`) and `mediaSource` (-1: the
// page's own). -1 before the job's output or for A = B; 0 outside the
// stored-page mode.
int ApplyStoredForm(RenderPdev* pdev, WORD pageA, DWORD options, const ReplayTransforms* transforms, WORD pageB,
                    int forced, int mediaSource);
// The sheet colour code of pages A and B (either kNoStoredPage): 3 when
// `forced`; else 1 for monochrome or unknown, 2 for colour, plus 16 x the
// number of colours when the (merged) colour list is on. The sheet's
// colour state and count are kept in the PDEV's job page flags.
int ResolveSheetColour(RenderPdev* pdev, WORD pageA, WORD pageB, int forced, BYTE* code);
// Replays stored `page`: its bytes in pieces of at most 1024, each record
// as `options` ask. 0 at the page's end; -1 when a write, a record or the
// walk fails. The transform cache's valid mark is cleared for the replay
// and restored after.
int ReplayStoredPage(RenderPdev* pdev, WORD page, DWORD options, BYTE colourCode,
                     const ReplayTransforms* transforms, int mediaSource);
// A layout record (length 76) read and, when `apply`, its page transform
// composed with the replay's and written when it changed. With three
// transforms a record of flag 0x80 is moved by the creep margin (at the
// resolution of DDM 20) along the long side of the sheet's paper, one of
// flag 0x40 along the short side, backwards for a booklet bound on its
// second edge; not when the creep size is 0 or the creep margin is off.
int ReplayLayoutRecord(RenderPdev* pdev, PclXlOutputChannel* channel, const SpoolRecordHeader* header, bool apply,
                       const ReplayTransforms* transforms);

// The end of a physical page: EndPage, or for a stored page that records
// its page end (output mode 0x8009) PopGS and an end-page record. -1
// before the job's output started.
int EmitEndPage(RenderPdev* pdev);
// For a stored page that records its form-stream end (0x8011) that record;
// else nothing. -1 before the job's output started.
int EndFormStreamPage(RenderPdev* pdev);
// Sends a recorded page whose colour became known before it ended (only
// while no page of the store is complete): the page committed, replayed
// with its page start, and the store dropped; the page goes on unrecorded.
int FlushFormPage(RenderPdev* pdev);
// A change of the page transform (`transform`, {m11, m12, m21, m22, dx,
// dy}) while a physical page is open. A page that records its layout
// (output mode 0x8021) gets a layout record, and the transform is kept in
// the job output record (its valid mark unchanged) for the replay to
// write. Otherwise it is written (SetPageTransform) unless the record's
// transform in force is valid and the same bit for bit. 0 (also before a
// page is open); -1 when the write or the record failed.
int RecordFormPageState(RenderPdev* pdev, const float transform[6]);

}  // namespace render
