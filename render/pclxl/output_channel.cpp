/*
 * Gathers a job's bytes in a fixed buffer and passes them to the printer, a file or the page
 * spool. The emitters go through WriteStreamBytes, which either copies into the buffer or flushes
 * it and hands the new bytes to WriteToSink, where the mode picks the destination. SetOutputMode
 * flushes before it switches, so waiting bytes go to the sink that was selected when they were
 * written. Spool output ends in the temporary-file functions, which track position and size beside
 * the handle and can ask the user to retry a failed write. The record tables at the end grow by
 * reallocation and are released with the channel.
 */
#include "render/pclxl/output_channel.h"

#include <cstring>

#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/message_box.h"
#include "compat/resource.h"
#include "compat/window_state.h"
#include "compat/wsprintf.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_output_start.h"
#include "render/job/temp_file_registry.h"
#include "render/job/raw_print_job.h"
#include "render/job/work_files.h"

namespace render {
namespace {

constexpr int kMessageChars = 256;
constexpr int kTitleChars = 32;  // 31 characters and the NUL

// The test relies on the modes running without a gap from 0 to 5. A mode added beyond
// kOutputFileOnly has to move the upper bound, or SetOutputMode and WriteToSink refuse it.
bool IsKnownMode(int16_t mode) { return mode >= kOutputClosed && mode <= kOutputFileOnly; }
bool WritesPrinter(int16_t mode) { return mode == kOutputPrinter || mode == kOutputPrinterAndFile; }
bool WritesFile(int16_t mode) {
  return mode == kOutputFile || mode == kOutputPrinterAndFile || mode == kOutputFileOnly;
}

// The message of a failed file write; -1 in every case (the writer's
// answer), also when its buffers cannot be had and nothing is shown.
int ShowWriteFailure(const PclXlOutputChannel* channel) {
  // GPTR memory is zeroed, so a string that does not load, as with message id 0, leaves an empty
  // text in the box instead of stray characters.
  auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, kMessageChars * sizeof(WCHAR)));
  auto* title = static_cast<WCHAR*>(GlobalAlloc(GPTR, kMessageChars * sizeof(WCHAR)));
  if (text && title) {
    LoadStringW(channel->instance, channel->messageId, text, kMessageChars);
    LoadStringW(channel->instance, kWriteFailureTitleString, title, kTitleChars);
    MessageBoxW(GetActiveWindow(), text, title, MB_SETFOREGROUND | MB_ICONINFORMATION);
  }
  if (text) GlobalFree(text);
  if (title) GlobalFree(title);
  return -1;
}

// Delivers `length` bytes to the sink of the channel's mode: 0, or -1 when
// the sink is missing, fails or takes fewer bytes.
int WriteToSink(PclXlOutputChannel* channel, const BYTE* bytes, DWORD length) {
  const int16_t mode = channel->mode;
  if (!IsKnownMode(mode) || mode == kOutputClosed) return -1;
  // The spool is the sole sink in this mode. AppendToSpool answers a signed count, so the sign is
  // tested before the cast; -1 as a DWORD would be 4294967295.
  if (mode == kOutputPageRecording) {
    const int appended = AppendToSpool(channel, length, bytes);
    return appended >= 0 && static_cast<DWORD>(appended) == length ? 0 : -1;
  }
  // In mode 4 both branches run. A printer failure does not keep the bytes from the file, and a
  // file write that succeeds leaves the earlier -1 standing.
  int result = 0;
  if (WritesPrinter(mode)) {
    DWORD written = 0;
    if (!channel->printer || !WriteRawPrinterJob(channel->printer, bytes, length, &written) || written < length)
      result = -1;
  }
  if (WritesFile(mode)) {
    DWORD written = 0;
    // Without a file `written` stays 0. Both callers pass a length above 0, so the comparison
    // below then fails and the message is shown. The count decides, not the writer's answer.
    if (channel->file != INVALID_HANDLE_VALUE) WriteWorkFile(channel->file, bytes, length, &written);
    if (written != length) result = ShowWriteFailure(channel);
  }
  return result;
}

int EmitValue(RenderPdev* pdev, const void* bytes, DWORD length) {
  if (!pdev || !pdev->Output || pdev->Output->mode == kOutputClosed) return -1;
  return WriteStreamBytes(pdev->Output, length, bytes) < 0 ? -1 : 0;
}

// The handle alone is not enough: after a cancelled retry the file is still open, but `enabled` is
// 0 and reads and writes must be refused.
bool IsOpen(const TempFileState* state) {
  return state && state->file != INVALID_HANDLE_VALUE && state->enabled == 1;
}

}  // namespace

PclXlOutputChannel* NewOutputChannel(HINSTANCE instance) {
  auto* channel = static_cast<PclXlOutputChannel*>(GlobalAlloc(GPTR, sizeof(PclXlOutputChannel)));
  if (!channel) return nullptr;
  channel->mode = kOutputClosed;
  channel->printer = nullptr;
  channel->messageId = 0;
  channel->instance = instance;
  // INVALID_HANDLE_VALUE is not zero, so the zero-filled block does not yet say "no file". Both
  // handles need it before ResetOutputChannel runs, because the reset deletes a spool whose handle
  // differs from it.
  channel->file = INVALID_HANDLE_VALUE;
  channel->spool.instance = instance;
  channel->spool.file = INVALID_HANDLE_VALUE;
  if (ResetOutputChannel(channel) != 0) {
    GlobalFree(channel);
    return nullptr;
  }
  return channel;
}

void FreeOutputChannel(PclXlOutputChannel* channel) {
  if (!channel) return;
  // Comes first because its flush may still need the file or the spool released below. Where it
  // closes the file it also resets the handle, so the next line does not close it twice.
  if (channel->printer) CloseOutputChannel(channel);
  if (channel->file && channel->file != INVALID_HANDLE_VALUE) CloseHandle(channel->file);
  FreeByteBuffer(&channel->pageRecords);
  FreeByteBuffer(&channel->pageExtents);
  channel->pageBase = channel->pageCount = 0;
  // A name without an open handle counts too, since it can still stand for a file on disk.
  if ((channel->spool.file && channel->spool.file != INVALID_HANDLE_VALUE) || channel->spool.name[0])
    DeleteTempFile(&channel->spool);
  InitTempFileState(&channel->spool, false, channel->spool.instance);
  GlobalFree(channel);
}

int BeginOutputChannel(PclXlOutputChannel* channel, HANDLE printer) {
  if (!channel) return -1;
  // A failed clean-up is reported but does not stop the start: the printer is still stored and the
  // mode still becomes 1.
  const int result = InitTempFileState(&channel->spool, true, channel->instance);
  channel->printer = printer;
  if (!printer) {
    channel->mode = kOutputClosed;
    return -1;
  }
  // Bytes left from before are dropped, not flushed, so they cannot reach the new printer.
  channel->fill = 0;
  channel->mode = kOutputPrinter;
  return result;
}

int CloseOutputChannel(PclXlOutputChannel* channel) {
  if (!channel) return -1;
  if (channel->mode == kOutputFile) {
    CloseOutputFile(channel);
  } else if (channel->mode == kOutputPrinterAndFile) {
    // Flushed while the mode is still 4, so that both sinks get the waiting bytes. After the
    // switch to mode 1 they would reach the printer alone.
    FlushStreamBuffer(channel);
    SetOutputMode(channel, kOutputPrinter);
    CloseOutputFile(channel);
  }
  // Runs before the printer test, so the buffer is emptied even when the answer will be -1. After
  // a file was closed above, the buffer is already empty and this gives 0.
  const int result = FlushStreamBuffer(channel);
  if (!channel->printer) return -1;
  channel->printer = nullptr;
  channel->mode = kOutputClosed;
  return result;
}

int OpenOutputFileChannel(PclXlOutputChannel* channel, LPCWSTR path) {
  // A file already open would be lost with its handle.
  if (!channel || (channel->file && channel->file != INVALID_HANDLE_VALUE)) return -1;
  HANDLE file = OpenWorkFile(path, kWorkFileCreate);
  if (file == INVALID_HANDLE_VALUE || SeekWorkFile(file) == kSeekFailed) {
    // Two failures lead here, and just the failed seek leaves a handle to close.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    channel->file = INVALID_HANDLE_VALUE;
    return -1;
  }
  channel->file = file;
  // The switch flushes under the old mode first, so bytes written before the file was opened go to
  // the old sink and not into the file.
  return SetOutputMode(channel, kOutputFile);
}

int CloseOutputFile(PclXlOutputChannel* channel) {
  if (!channel || channel->file == INVALID_HANDLE_VALUE) return -1;
  // The order matters: the flush needs file mode and an open handle. SetOutputMode then finds
  // nothing to flush, and the mode has left the file before the handle is closed.
  const int flushed = FlushStreamBuffer(channel);
  const bool moved = SeekWorkFile(channel->file) != kSeekFailed;
  const int modeResult = SetOutputMode(channel, kOutputPrinter);
  const BOOL closed = CloseHandle(channel->file);
  channel->file = INVALID_HANDLE_VALUE;
  if (!closed) return -1;
  // OR-ing works because the results are 0 or -1: 0 | 0 is 0, and -1 with either is -1.
  return (moved ? flushed : -1) | modeResult;
}

int WriteStreamBytes(PclXlOutputChannel* channel, DWORD length, const void* bytes) {
  if (!channel || channel->mode == kOutputClosed) return -1;
  if (length == 0) return 0;
  if (!bytes) return -1;
  // Testing `fill` first keeps the subtraction from wrapping, and subtracting avoids a sum that
  // could overflow. With 2000 bytes waiting, 48 more fit (2048 - 2000) and 49 do not.
  if (channel->fill <= kOutputBufferSize && length <= kOutputBufferSize - channel->fill) {
    std::memcpy(channel->buffer + channel->fill, bytes, length);
    channel->fill += length;
    return static_cast<int>(length);
  }
  // Not split to top up the buffer: what waits goes first, then these bytes
  // as they are.
  const int flushed = FlushStreamBuffer(channel);
  // Tried even when the flush failed; the answer is then -1 although these bytes may have arrived.
  const int written = WriteToSink(channel, static_cast<const BYTE*>(bytes), length);
  return flushed < 0 || written < 0 ? -1 : static_cast<int>(length);
}

int ResetOutputChannel(PclXlOutputChannel* channel) {
  if (!channel) return -1;
  channel->pageBase = 0;
  channel->pageCount = 0;
  FreeByteBuffer(&channel->pageRecords);
  FreeByteBuffer(&channel->pageExtents);
  // A spool still open would be lost with its state.
  if (channel->spool.file != INVALID_HANDLE_VALUE) DeleteTempFile(&channel->spool);
  return InitTempFileState(&channel->spool, false, channel->spool.instance);
}

int SetOutputMode(PclXlOutputChannel* channel, int16_t mode) {
  if (!channel || !IsKnownMode(channel->mode) || !IsKnownMode(mode)) return -1;
  const int result = FlushStreamBuffer(channel);
  // Stored even when the flush failed. The buffer has been emptied by then, so old bytes do not
  // slip into the new sink.
  channel->mode = mode;
  return result;
}

int FlushStreamBuffer(PclXlOutputChannel* channel) {
  if (!channel) return -1;
  if (channel->mode == kOutputClosed) return -1;
  if (channel->fill == 0) return 0;
  // The cap keeps the read inside `buffer` should `fill` ever hold more than 2048.
  const DWORD fill = channel->fill > kOutputBufferSize ? kOutputBufferSize : channel->fill;
  const int result = WriteToSink(channel, channel->buffer, fill);
  // Emptied after a failure too, so a later flush does not send the same bytes again.
  channel->fill = 0;
  return result;
}

int EmitByte(RenderPdev* pdev, BYTE value) { return EmitValue(pdev, &value, 1); }

int EmitUInt16(RenderPdev* pdev, WORD value) {
  // Shifts fix the byte order whatever the machine's own: 0x0102 becomes 02 01.
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  return EmitValue(pdev, bytes, 2);
}

int EmitUInt32(RenderPdev* pdev, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return EmitValue(pdev, bytes, 4);
}

int EmitReal32(RenderPdev* pdev, float value) {
  DWORD bits = 0;
  static_assert(sizeof bits == sizeof value);
  // Copies the bit pattern; a cast would convert the number instead. 1.0f gives 0x3F800000, sent
  // as 00 00 80 3F.
  std::memcpy(&bits, &value, sizeof bits);
  return EmitUInt32(pdev, bits);
}

int AppendToSpool(PclXlOutputChannel* channel, DWORD length, const void* bytes) {
  if (!channel || !IsOpen(&channel->spool)) return -1;
  // WriteTempFile writes at the current position, which a read or a seek may have moved, so each
  // append goes back to the end first.
  if (SeekTempFileEnd(&channel->spool) < 0) return -1;
  return WriteTempFile(&channel->spool, bytes, length);
}

int InitTempFileState(TempFileState* state, bool purge, HINSTANCE instance) {
  if (!state) return -1;
  // The clean-up result is only passed on; the state is reset either way. The reset overwrites the
  // handle without closing it, so an open file belongs in DeleteTempFile first. `kind` is left as
  // it was.
  const int result = purge ? DeleteStaleTempFiles() : 0;
  state->file = INVALID_HANDLE_VALUE;
  state->name[0] = 0;
  state->size = 0;
  state->position = 0;
  state->enabled = 0;
  state->instance = instance;
  return result;
}

int OpenTempFile(TempFileState* state) {
  if (!state) return -1;
  if (state->file != INVALID_HANDLE_VALUE || state->name[0]) DeleteTempFile(state);
  if (!MakeTempFileName(state->name)) {
    state->name[0] = 0;
    return -1;
  }
  state->file = OpenWorkFile(state->name, kWorkFileCreate);
  if (state->file == INVALID_HANDLE_VALUE) {
    state->name[0] = 0;
    return -1;
  }
  RegisterTempFile(state->name);
  state->size = 0;
  state->position = 0;
  state->enabled = 1;
  return 0;
}

int DeleteTempFile(TempFileState* state) {
  if (!state) return -1;
  int result = 0;
  // Closed before the delete, because Windows does not delete a file held open without delete
  // sharing.
  if (state->file != INVALID_HANDLE_VALUE && !CloseHandle(state->file)) result = -1;
  state->file = INVALID_HANDLE_VALUE;
  if (state->name[0]) {
    // Unregistered only once it is gone, so a file that could not be deleted stays in the registry
    // although this state forgets its name.
    if (DeleteFileW(state->name))
      UnregisterTempFile(state->name);
    else
      result = -1;
  }
  InitTempFileState(state, false, state->instance);
  return result;
}

int FlushTempFile(TempFileState* state) { return IsOpen(state) ? 0 : -1; }

int WriteTempFile(TempFileState* state, const void* bytes, DWORD length) {
  if (!IsOpen(state)) return -1;
  if (length == 0) return 0;
  if (!bytes) return -1;
  const auto* data = static_cast<const BYTE*>(bytes);
  DWORD done = 0;
  // Each round writes what is left. If 6 of 20 bytes get through, `done` is 6 and the next round
  // offers the other 14 from data + 6.
  for (;;) {
    DWORD written = 0;
    const BOOL ok = WriteWorkFile(state->file, data + done, length - done, &written);
    // Keeps length - done from wrapping should the writer report more than it was given.
    if (written > length - done) written = length - done;
    done += written;
    state->position += written;
    if (state->position > state->size) state->size = state->position;
    if (ok && done == length) return static_cast<int>(done);
    if (AskRetryWrite(state) != IDOK) {
      // Makes IsOpen fail, so later writes end at once without another dialog. The handle stays
      // for DeleteTempFile to close.
      state->enabled = 0;
      return -1;
    }
    // Again from where the bytes not yet written belong.
    if (SetFilePointer(state->file, static_cast<LONG>(state->position), nullptr, FILE_BEGIN) != state->position)
      return -1;
  }
}

int ReadTempFile(TempFileState* state, void* buffer, DWORD length) {
  if (!IsOpen(state) || !buffer) return -1;
  // The first test keeps the subtraction from wrapping. At position 15 of 50, 35 bytes may be read
  // and 36 are refused outright, not shortened.
  if (state->position > state->size || length > state->size - state->position) return -1;
  DWORD read = 0;
  if (!ReadWorkFile(state->file, buffer, length, &read)) return -1;
  state->position += read;
  return static_cast<int>(read);
}

int SeekTempFile(TempFileState* state, DWORD offset) {
  // An offset equal to the size is allowed, as that is where an append begins. `enabled` is not
  // asked for here.
  if (!state || state->file == INVALID_HANDLE_VALUE || offset > state->size) return -1;
  if (SetFilePointer(state->file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) return -1;
  state->position = offset;
  return static_cast<int>(offset);
}

int SeekTempFileEnd(TempFileState* state) {
  if (!state) return -1;
  // Takes the end from the file itself, not from `size`, and leaves `size` unchanged.
  const DWORD end = SeekWorkFile(state->file);
  if (end == kSeekFailed) return -1;
  state->position = end;
  return static_cast<int>(end);
}

DWORD GetTempFileSize(const TempFileState* state) { return state ? state->size : 0; }

int AskRetryWrite(const TempFileState* state) {
  if (!state) return IDCANCEL;
  // The blank remains for names without a drive letter, such as a network path or a bare file
  // name.
  WCHAR drive = u' ';
  if (state->name[0] && state->name[1] == u':') {
    drive = state->name[0];
    if (drive >= u'a' && drive <= u'z') drive = static_cast<WCHAR>(drive - u'a' + u'A');
  }
  WCHAR caption[kMessageChars] = {};
  WCHAR format[kMessageChars] = {};
  LoadStringW(state->instance, kRetryCaptionString, caption, kMessageChars);
  // The built-in text steps in when the module has no such string. Its size includes the NUL, so
  // the copy ends the string.
  if (LoadStringW(state->instance, kRetryFormatString, format, kMessageChars) <= 0) {
    static constexpr WCHAR kBuiltIn[] =
        u"Unable to write to print file. \nCheck that you have sufficient disk space on %c drive. \n\n"
        u"Click \"OK\" to try again or \n\"Cancel\" to stop printing.";
    static_assert(sizeof kBuiltIn / sizeof(WCHAR) <= kMessageChars);
    std::memcpy(format, kBuiltIn, sizeof kBuiltIn);
  }
  // 1024 characters is the most wsprintfW writes, so the result fits however long the loaded
  // format is.
  WCHAR text[1024] = {};
  wsprintfW(text, format, drive);
  return MessageBoxW(GetActiveWindow(), text, caption, MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OKCANCEL);
}

int InitByteBuffer(ByteBuffer* buffer, WORD recordSize, WORD count) {
  if (!buffer) return -1;
  auto* records = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(recordSize) * count));
  if (!records) return -1;
  buffer->capacity = count;
  buffer->recordSize = recordSize;
  buffer->growthStep = count;
  buffer->records = records;
  return 0;
}

int GrowByteBuffer(ByteBuffer* buffer) {
  if (!buffer) return -1;
  // Added as DWORD because a WORD could wrap: 40000 + 40000 is 80000 and is refused. A step of 0
  // would add no room, so it fails too.
  const DWORD capacity = DWORD{buffer->capacity} + buffer->growthStep;
  if (capacity > 0xFFFF || buffer->growthStep == 0) return -1;
  auto* records = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(buffer->recordSize) * capacity));
  if (!records) return -1;
  if (buffer->records) {
    // Only the old records are copied; those after them are zero from GPTR. The old block is freed
    // after the new one exists, so a failed allocation loses nothing.
    std::memcpy(records, buffer->records, static_cast<size_t>(buffer->recordSize) * buffer->capacity);
    GlobalFree(buffer->records);
  }
  buffer->records = records;
  buffer->capacity = static_cast<WORD>(capacity);
  return 0;
}

void FreeByteBuffer(ByteBuffer* buffer) {
  if (!buffer) return;
  if (buffer->records) GlobalFree(buffer->records);
  *buffer = ByteBuffer{};
}

}  // namespace render
