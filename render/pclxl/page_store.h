// The page store of the output channel: the table of stored pages (one
// 116-byte StoredPageEntry each, stored_pages.h), the table of their
// extents in the spool file (12 bytes each: start, end, first record), and
// the recorder that marks, among a stored page's bytes in the spool, where
// its page start, page end and layout changes belong (records of an 8-byte
// header {WORD type, WORD payload length, DWORD distance to the page's next
// record, 0 for the last} and their payload).
//
// While a page is stored the channel is in mode 2: every byte of the page
// goes to the end of the spool. The replay of stored pages is not here yet:
// a page is stored and its table entries kept, but nothing sends it again.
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

// The end of a physical page: EndPage, or for a stored page that records
// its page end (output mode 0x8009) PopGS and an end-page record. -1
// before the job's output started.
int EmitEndPage(RenderPdev* pdev);
// For a stored page that records its form-stream end (0x8011) that record;
// else nothing. -1 before the job's output started.
int EndFormStreamPage(RenderPdev* pdev);
// Sends a recorded page whose colour became known before it ended. The
// replay is not built yet: nothing is sent; -1.
int FlushFormPage(RenderPdev* pdev);
// A change of the page transform (`transform`, {m11, m12, m21, m22, dx,
// dy}) while a physical page is open: written (SetPageTransform) unless the
// job output record's transform in force is valid and the same bit for
// bit, and then kept there. Pages being stored take it the same way (their
// layout records come with the replay). 0 (also before a page is open);
// -1 when the write failed.
int RecordFormPageState(RenderPdev* pdev, const float transform[6]);

}  // namespace render
