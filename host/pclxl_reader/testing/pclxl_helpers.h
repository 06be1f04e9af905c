// Hand-made PCL XL jobs for tests: bytes joined from text and byte lists,
// so a fixture reads as the stream it is.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/pclxl_reader/pclxl_reader.h"

namespace kphost::pclxl::testing {

// One piece of a job: text (PJL lines, the stream header) or bytes.
class Piece {
 public:
  Piece(std::string_view text) : bytes_(text.begin(), text.end()) {}  // NOLINT: implicit on purpose
  Piece(const char* text) : Piece(std::string_view(text)) {}          // NOLINT
  Piece(const std::string& text) : Piece(std::string_view(text)) {}   // NOLINT
  Piece(std::initializer_list<uint8_t> bytes) : bytes_(bytes) {}      // NOLINT
  Piece(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}     // NOLINT
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<Piece> pieces) {
  std::vector<uint8_t> out;
  for (const Piece& p : pieces) out.insert(out.end(), p.bytes().begin(), p.bytes().end());
  return out;
}

// A job of the usual frame: UEL and two PJL lines, the low-byte-first
// stream header of class 2.1, `stream`, and a UEL with "@PJL EOJ".
inline std::vector<uint8_t> FramedJob(std::initializer_list<Piece> stream) {
  std::vector<uint8_t> out = Bytes({"\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n", ") HP-PCL XL;2;1;test\n"});
  const std::vector<uint8_t> body = Bytes(stream);
  out.insert(out.end(), body.begin(), body.end());
  const std::vector<uint8_t> tail = Bytes({"\x1B%-12345X@PJL EOJ\n"});
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The faults of a read stream's structure, each "<operator> at 0x<offset>:
// <what is wrong>"; none for a sound stream:
//   - BeginSession once, before every other operator; EndSession at most
//     once, the last; OpenDataSource once, after BeginSession and before
//     any page; CloseDataSource at most once, after the last page;
//   - BeginPage and EndPage alternate, no page open at the end;
//   - PushGS and PopGS balanced within each page;
//   - BeginImage, ReadImage..., EndImage; BeginRastPattern,
//     ReadRastPattern..., EndRastPattern; BeginFontHeader,
//     ReadFontHeader..., EndFontHeader; BeginChar, ReadChar..., EndChar;
//     BeginStream, ReadStream..., EndStream: nothing else inside;
//   - each image's blocks cover its rows once (StartLine, BlockHeight);
//   - BeginChar names a font whose header has ended; ExecStream names a
//     stream that has ended.
std::vector<std::string> StructureFaults(const Job& job);

// A baseline JPEG of `pixels` (rows of width * components bytes, 1 or 3
// components) through libjpeg's encoder, at `quality`.
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                int quality = 90);

}  // namespace kphost::pclxl::testing
