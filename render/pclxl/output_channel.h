// The output channel through which every byte of a job passes on its way to
// its sink (a 2,048-byte buffer, a mode that selects the sink), the state of
// a temporary file with its retry dialog for a full disk (the page spool,
// the image store), and the small growable record table of the page store.
//
// Every operation answers 0 (or a byte count where stated) on success and
// -1 on failure; a null channel or state is -1.
#pragma once

#include <cstdint>
#include <type_traits>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

// The modes: which sink a flushed buffer, or a write that does not fit the
// buffer, goes to.
inline constexpr int16_t kOutputClosed = 0;         // none: every write fails
inline constexpr int16_t kOutputPrinter = 1;        // the printer handle (WriteRawPrinterJob)
inline constexpr int16_t kOutputPageRecording = 2;  // the end of the page spool (AppendToSpool)
inline constexpr int16_t kOutputFile = 3;           // the file handle (WriteWorkFile)
inline constexpr int16_t kOutputPrinterAndFile = 4;  // the printer handle, then the file handle
inline constexpr int16_t kOutputFileOnly = 5;       // the file handle, as kOutputFile

inline constexpr DWORD kOutputBufferSize = 2048;

// String ids in the channel's module: the title of a failed file write, the
// text while a form file is written, the retry dialog's caption and format.
inline constexpr UINT kWriteFailureTitleString = 4121;
inline constexpr UINT kFormFileWriteFailureString = 4122;
inline constexpr UINT kRetryCaptionString = 4123;
inline constexpr UINT kRetryFormatString = 4124;

// A growable array of fixed-size records; `records` is GlobalAlloc'd,
// zero-filled, capacity × recordSize bytes.
struct ByteBuffer {
  WORD capacity;    // records
  WORD recordSize;  // bytes
  WORD growthStep;  // records
  BYTE* records;
};

// A temporary file. Every write goes to the file at once (nothing is held
// back); `size` is the highest position written, the file's logical length.
struct TempFileState {
  HINSTANCE instance;  // module of the retry dialog's strings
  HANDLE file;         // INVALID_HANDLE_VALUE when none is open
  WCHAR name[MAX_PATH];  // full path; empty when none
  DWORD size;
  DWORD position;
  int32_t enabled;  // 1 while the file may be used; 0 after a write the user cancelled
  BYTE kind;        // the image store's compression mode; unused by the spool
};

// The page store's recorder: idle, replaying or recording a page. Its
// fields are the spool's.
struct PageRecorderState {
  int16_t state;  // 0 idle, 1 replaying, 2 recording
  int32_t firstMarker;
  int32_t previousMarker;
  DWORD nextMarker;
  DWORD endPosition;
  DWORD readPosition;
};

// One per job (GlobalAlloc, NewOutputChannel), freed by the job's release
// (FreeOutputChannel).
struct PclXlOutputChannel {
  int16_t mode;
  HANDLE printer;  // written in modes 1 and 4; not owned
  WORD pageBase;   // the first page held in the page store
  WORD pageCount;  // pages completed in the page store
  ByteBuffer pageRecords;  // stored-page records
  DWORD fill;              // bytes waiting in `buffer`
  BYTE buffer[kOutputBufferSize];
  TempFileState spool;  // the page spool of page recording
  HINSTANCE instance;   // module of the message strings
  HANDLE file;          // file of modes 3-5; INVALID_HANDLE_VALUE when none
  UINT messageId;       // text shown when a file write fails; 0 for none
  ByteBuffer pageExtents;  // page extent records
  PageRecorderState recorder;
};
static_assert(std::is_trivially_copyable_v<PclXlOutputChannel>);

// A new channel (GlobalAlloc, zero-filled): mode 0, no printer, message id
// 0, `instance`, no file, and ResetOutputChannel. Null when memory runs out
// or the reset fails (nothing is left allocated).
PclXlOutputChannel* NewOutputChannel(HINSTANCE instance);
// The job's release of its channel: CloseOutputChannel when a printer is
// set, the page store's tables freed, the spool deleted and its state made
// new, the channel freed. Nothing for null.
void FreeOutputChannel(PclXlOutputChannel* channel);
// The channel at the start of the job's output: the spool state made new
// (with the clean-up of stale temporary files), `printer` stored, the
// buffer empty and mode 1. A null printer sets mode 0 and answers -1;
// otherwise the spool step's result.
int BeginOutputChannel(PclXlOutputChannel* channel, HANDLE printer);

// Mode 3: CloseOutputFile; mode 4: flush, SetOutputMode(1),
// CloseOutputFile. Then FlushStreamBuffer; -1 without a printer, else the
// printer is forgotten (its owner closes it), mode 0 and the flush result.
int CloseOutputChannel(PclXlOutputChannel* channel);
// Creates `path` anew (read and write), moves to its end and answers
// SetOutputMode(3); -1, with no file kept, when it cannot be created, and
// -1, changing nothing, while the channel has a file open.
int OpenOutputFileChannel(PclXlOutputChannel* channel, LPCWSTR path);
// Flushes, moves to the file's end, SetOutputMode(1), closes the file.
// -1 without a file or when closing fails; else -1 when the move failed,
// else the flush result, OR-ed with the mode change's.
int CloseOutputFile(PclXlOutputChannel* channel);
// Appends `length` bytes to the buffer when they fit (answers `length`);
// otherwise flushes and writes them straight to the sink of the mode.
// -1 in mode 0, for null bytes with a length, or when the flush or the
// write fails. A length of 0 is 0.
int WriteStreamBytes(PclXlOutputChannel* channel, DWORD length, const void* bytes);
// Page base and count 0, both tables freed, the spool state made new (no
// clean-up, same module).
int ResetOutputChannel(PclXlOutputChannel* channel);
// Flushes and stores `mode`; the flush result. -1, changing nothing, when
// the current mode is not 0-5.
int SetOutputMode(PclXlOutputChannel* channel, int16_t mode);
// Delivers the buffer to the sink of the mode and empties it, also after a
// failure. -1 in mode 0, without a printer in modes 1 and 4, when the sink
// fails or takes fewer bytes; a failed file write shows the write-failure
// message. 0 for an empty buffer.
int FlushStreamBuffer(PclXlOutputChannel* channel);

// The little-endian writers of one value into the PDEV's channel: 0, or -1
// without a channel, in mode 0, or when the write fails. A value that does
// not fit the buffer flushes it and goes straight to the sink.
int EmitByte(RenderPdev* pdev, BYTE value);
int EmitUInt16(RenderPdev* pdev, WORD value);
int EmitUInt32(RenderPdev* pdev, DWORD value);
int EmitReal32(RenderPdev* pdev, float value);  // IEEE single

// The end of the spool in page recording: moves to the spool's end and
// writes there. -1 when the spool is not open and enabled.
int AppendToSpool(PclXlOutputChannel* channel, DWORD length, const void* bytes);

// With `purge` the stale temporary files are deleted first; then no file,
// no name, size and position 0, disabled, `instance` kept.
int InitTempFileState(TempFileState* state, bool purge, HINSTANCE instance);
// A new temporary file (create-always, read and write) under a unique name,
// registered; size and position 0, enabled. A file still open or named is
// deleted first. -1 when no name is made or the file is not created.
int OpenTempFile(TempFileState* state);
// Closes and deletes the file (unregistering it after the delete), then the
// state is made new. -1 when closing or deleting failed.
int DeleteTempFile(TempFileState* state);
// 0 while the file is open and enabled.
int FlushTempFile(TempFileState* state);
// Writes at the position; position and size advance by what was written.
// A failed write asks AskRetryWrite: OK moves back to where the bytes not
// yet written belong and writes them again, Cancel disables the file (-1).
// Answers the bytes written; -1 without an open, enabled file.
int WriteTempFile(TempFileState* state, const void* bytes, DWORD length);
// Reads at the position and advances it; the bytes read. -1 without an
// open, enabled file or when position + length passes the size.
int ReadTempFile(TempFileState* state, void* buffer, DWORD length);
// Moves to `offset` from the start (0..size); the new position.
int SeekTempFile(TempFileState* state, DWORD offset);
// Moves to the end of the file; the new position, which is kept.
int SeekTempFileEnd(TempFileState* state);
DWORD GetTempFileSize(const TempFileState* state);
// The full-disk dialog: IDOK (try again) or IDCANCEL; IDCANCEL for null.
int AskRetryWrite(const TempFileState* state);

// `count` zeroed records of `recordSize` bytes; capacity and growth step
// `count`. -1 when memory runs out.
int InitByteBuffer(ByteBuffer* buffer, WORD recordSize, WORD count);
// Capacity + growth step records, the old ones copied. -1 when memory runs
// out or the capacity would pass 65535 records (the table is unchanged).
int GrowByteBuffer(ByteBuffer* buffer);
// Frees the records and zeroes every field.
void FreeByteBuffer(ByteBuffer* buffer);

}  // namespace render
