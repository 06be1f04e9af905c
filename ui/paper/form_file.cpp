/*
 * Finds where the page description inside a wrapped print file begins and ends, and derives a
 * document name from the file's path. The file has to be opened first; the search then reads the
 * header forwards and the tail backwards, one byte at a time, through the same buffer. Both scans
 * move the one file position, which a successful search puts back to the start. The frame members
 * are written together, after both ends are known.
 */
#include "ui/paper/form_file.h"

#include <cstring>
#include <memory>
#include <new>

namespace sheetui {

namespace {

constexpr size_t kLineLimit = 1024;  // header line and tail window
constexpr char kShortLanguage[] = "@PL>";
constexpr char kPjlLanguage[] = "@PJL ENTER LANGUAGE=";
constexpr char kExitSequence[] = "%-12345X";  // after ESC
constexpr char kEndComment[] = "@PJL COMMENT KPJOBINFO END";
constexpr BYTE kEsc = 0x1B;

bool BeginsWith(const BYTE* text, size_t length, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return length >= n && std::memcmp(text, prefix, n) == 0;
}

}  // namespace

CKpFormFile::~CKpFormFile() { Close(); }

bool CKpFormFile::OpenWithExtension(LPCWSTR path, int mode, LPCWSTR extension) {
  // Stored before the open, so the path can still be read after a failure.
  m_path = path ? path : u"";
  if (!Open(path, mode)) return false;
  m_extension = extension ? extension : u"";
  return true;
}

bool CKpFormFile::SeekTo(uint32_t offset) {
  // SetFilePointer takes a signed LONG, so a larger offset would turn negative. The limit also
  // keeps the offset from ever equalling the 0xFFFFFFFF that reports an error.
  if (!m_handle || offset > 0x7FFFFFFFu) return false;
  return SetFilePointer(m_handle, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset;
}

bool CKpFormFile::FindFrame() {
  // The extra byte leaves room for the closing zero after a line that fills all 1024.
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kLineLimit + 1]);
  if (!buffer || !m_handle) return false;
  BYTE* buf = buffer.get();
  if (!SeekTo(0)) return false;

  // Header: one line at a time, one byte per read.
  int16_t kind = 0;
  uint32_t position = 0;
  while (kind == 0) {
    size_t length = 0;
    bool lineEnded = false;
    while (length < kLineLimit) {
      BYTE b = 0;
      if (Read(&b, 1) != 1) return false;
      ++position;
      if (b == '\n') {
        lineEnded = true;
        break;
      }
      buf[length++] = b;
    }
    // A line of exactly 1024 bytes fills the buffer before its end is read, so LF or CR LF may
    // still follow. Any other byte means that the line is too long.
    if (!lineEnded) {
      BYTE b = 0;
      if (Read(&b, 1) != 1) return false;
      ++position;
      if (b == '\r') {
        if (Read(&b, 1) != 1) return false;
        ++position;
      }
      if (b != '\n') return false;
    }
    buf[length] = 0;
    if (BeginsWith(buf, length, kShortLanguage)) {
      kind = 1;
    } else if (BeginsWith(buf, length, kPjlLanguage)) {
      kind = 2;
    }
  }
  // The position has counted the LF too, so it is the offset of the first body byte: 6 for
  // "@PL>X\nB".
  const uint32_t bodyStart = position;

  // Trailer: from the last byte backwards into the buffer's tail, its last
  // byte a zero that no comparison runs past.
  const DWORD size = SetFilePointer(m_handle, 0, nullptr, FILE_END);
  if (size == INVALID_SET_FILE_POINTER || size > 0x7FFFFFFFu) return false;
  buf[kLineLimit] = 0;
  bool found = false;
  uint32_t trailerStart = 0;
  for (size_t k = 0; k < kLineLimit && k < size; ++k) {
    const uint32_t offset = size - 1 - static_cast<uint32_t>(k);
    BYTE b = 0;
    // Reading moves the position forwards, so each step back needs its own seek.
    if (!SeekTo(offset) || Read(&b, 1) != 1 || b == 0) return false;
    // The last byte of the file goes to index 1023, the one before it to 1022, and so on. The tail
    // thus stands in file order, with the k bytes already read directly after this one.
    const size_t at = kLineLimit - 1 - k;
    buf[at] = b;
    const BYTE* after = buf + at + 1;
    const size_t afterLength = k;  // bytes read after this one
    // Going backwards, an end comment is met before the exit sequence just when it lies after it
    // in the file. The scan stops at that sequence, so an earlier comment cannot change the kind.
    if (b == '\n' && BeginsWith(after, afterLength, kEndComment)) {
      kind = 3;
    } else if (b == kEsc && BeginsWith(after, afterLength, kExitSequence)) {
      trailerStart = offset;
      found = true;
      break;
    }
  }
  // An exit sequence ahead of the language line is no trailer. Equal offsets pass: the body is
  // then empty.
  if (!found || trailerStart < bodyStart) return false;

  m_frameKind = kind;
  m_bodyStart = bodyStart;
  m_trailerStart = trailerStart;
  m_fileSize = size;
  return SeekTo(0);
}

std::u16string CKpFormFile::GetDocumentName() const {
  if (m_path.empty()) return {};
  const size_t slash = m_path.rfind(u'\\');
  std::u16string name = slash == std::u16string::npos ? m_path : m_path.substr(slash + 1);
  if (!m_extension.empty()) {
    const size_t at = name.rfind(m_extension);
    // "x.frm.frm" with ".frm" matches at 5, leaving 4 characters, and becomes "x.frm". In
    // "x.frm.txt" the match at 1 leaves 8, so the name stays whole.
    if (at != std::u16string::npos && name.size() - at == 4) name.erase(at);
  }
  return name;
}

}  // namespace sheetui
