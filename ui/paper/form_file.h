// A form file: a print file that carries one page description to be stored
// in the device as a form overlay. It arrives wrapped as a job of its own:
//
//   header lines    each ended by LF (a CR before it belongs to the line),
//                   up to the first line that begins with "@PL>" (frame
//                   kind 1) or "@PJL ENTER LANGUAGE=" (frame kind 2)
//   body            the page description, from the byte after that line's LF
//   trailer         from the ESC of the last "ESC%-12345X" that starts in the
//                   file's last 1024 bytes; when, after it, an LF is followed
//                   directly by "@PJL COMMENT KPJOBINFO END" the frame kind
//                   is 3 (the file's own trailer is sent along)
//
// A form print sends, for kinds 1 and 2, the bytes from the body start up to
// the trailer start; for kind 3, from the body start to the end of the file.
// Offsets are 32-bit; a file of 2 GB or more has no frame.
#pragma once

#include <cstdint>
#include <string>

#include "framework/platform/kp_file.h"

namespace sheetui {

class CKpFormFile : public Kppf::CKpFile {
 public:
  CKpFormFile() = default;
  // Closes the file when it is still open.
  ~CKpFormFile() override;

  // Keeps `path`, opens it through CKpFile::Open with `mode` (0 reads) and,
  // only when that succeeded, keeps `extension` (with its dot).
  bool OpenWithExtension(LPCWSTR path, int mode, LPCWSTR extension);

  // Finds both ends of the body (see the file note): true with the frame
  // kind, body start, trailer start and file size set, the file position at
  // the file's start. False, the frame left as it was, when a read fails or
  // the file ends in the header, a header line runs past 1024 bytes without
  // its LF (or CR LF) right after them, the tail read holds a zero byte or
  // no complete exit sequence within its last 1024 bytes, or the last exit
  // sequence starts before the body does.
  bool FindFrame();

  // The path after its last backslash; when the last occurrence of the
  // extension leaves exactly 4 characters to the end, those 4 are cut.
  // Empty for an empty path.
  std::u16string GetDocumentName() const;

  int16_t FrameKind() const { return m_frameKind; }
  uint32_t FileSize() const { return m_fileSize; }
  uint32_t BodyStart() const { return m_bodyStart; }
  uint32_t TrailerStart() const { return m_trailerStart; }
  const std::u16string& Path() const { return m_path; }
  const std::u16string& Extension() const { return m_extension; }

  // Moves the file position to `offset` from the start; false on failure.
  bool SeekTo(uint32_t offset);

 private:
  std::u16string m_path;
  int16_t m_frameKind = 0;  // 0 until a frame is found, then 1, 2 or 3
  uint32_t m_fileSize = 0;
  uint32_t m_bodyStart = 0;
  uint32_t m_trailerStart = 0;
  std::u16string m_extension;
};

}  // namespace sheetui
