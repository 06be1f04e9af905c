// A reader of print jobs in PCL XL: it splits a job into the PJL lines
// before the stream, the stream header line, the operators of the binary
// stream with their typed attributes and embedded data, and the trailer
// lines from the UEL that ends the stream. It checks the stream as it reads
// it: an unknown tag, operator or attribute id, a value or data length that
// runs past the end, a value without its attribute id or attributes without
// their operator stop the reading with an error at that byte's offset.
//
// The reader keeps what it read and interprets nothing (no graphics state);
// the image helpers of pclxl_image.h decode image data on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kphost::pclxl {

// Where and why reading stopped. `offset` counts bytes from the start of the
// job (the file), not of the stream.
struct ReadError {
  size_t offset = 0;
  std::string message;
  // "offset 0x1a2 (418): <message>"
  std::string Text() const;
};

// The element type of a value, from its data-type tag.
enum class ElementType : uint8_t { UByte, UInt16, UInt32, SInt16, SInt32, Real32 };
// Scalar (0xC0..0xC5), array (0xC8..0xCD), xy pair (0xD0..0xD5), box
// (0xE0..0xE5).
enum class Shape : uint8_t { Scalar, Array, Xy, Box };

struct Xy {
  double x = 0, y = 0;
  bool operator==(const Xy&) const = default;
};

// A box as the binding holds it: x1, y1, x2, y2.
struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Box&) const = default;
};

// A typed value. Every element type fits a double exactly (32-bit
// integers and single-precision reals), so the elements are kept as such.
struct Value {
  uint8_t tag = 0;  // the data-type tag as read
  ElementType element = ElementType::UByte;
  Shape shape = Shape::Scalar;
  // 1 element for a scalar, 2 for an xy pair, 4 for a box, the array's
  // length for an array.
  std::vector<double> elements;
  // For an array: the tag of its length (0xC0 ubyte or 0xC1 uint16).
  uint8_t lengthTag = 0;

  bool IsInteger() const { return element != ElementType::Real32; }
  // "uint16_xy", from the tag.
  const char* TypeName() const;
  // "600,600", "3", "\"abc\"" (ubyte and uint16 arrays of printable
  // characters), "[1 2 3]", with the enumeration's name in brackets for a
  // scalar of an enumerated attribute when `attribute` is given.
  std::string Format(std::optional<uint16_t> attribute = std::nullopt) const;
};

struct Attribute {
  size_t offset = 0;  // of the value's data-type tag
  uint16_t id = 0;
  const char* name = "";
  uint8_t idTag = 0;  // 0xF8 attr_ubyte or 0xF9 attr_uint16
  Value value;
};

struct Operator {
  size_t offset = 0;  // of the operator's tag
  uint8_t tag = 0;
  const char* name = "";
  std::vector<Attribute> attributes;  // in stream order
  // Embedded data that follows the operator (dataLength 0xFA, 4-byte
  // length, or dataLengthByte 0xFB, 1-byte length).
  bool hasData = false;
  uint8_t dataTag = 0;
  size_t dataOffset = 0;  // of the first data byte
  std::vector<uint8_t> data;

  // The first attribute of that name; null when the operator has none.
  const Attribute* Find(std::string_view attribute) const;
  bool Has(std::string_view attribute) const { return Find(attribute) != nullptr; }
  // A scalar integer attribute; nothing when missing or of another type.
  std::optional<int64_t> Int(std::string_view attribute) const;
  // Any scalar attribute as a real.
  std::optional<double> Real(std::string_view attribute) const;
  std::optional<Xy> XyOf(std::string_view attribute) const;
  std::optional<Box> BoxOf(std::string_view attribute) const;
  std::optional<std::vector<double>> Array(std::string_view attribute) const;
  // A ubyte array (or a uint16 array whose elements are all below 256) as
  // the bytes it holds: comment texts, font and stream names.
  std::optional<std::string> Text(std::string_view attribute) const;
};

// A job-level record of a fax destination page: raw bytes that stand
// between two operators of the page, big-endian, floats in single
// precision.
//
// Text record: the 19 bytes "ARAK" 02 "AL" 01 00 00 00 0D "AM" 02 04 00 00
// 00, then elements of a tag byte 'D' and a kind:
//   'A' font selection: u16 font value
//   'b' character matrix: six floats
//   'd' text: float x, float y, 02, u16 n, n float advances, u16 length,
//       the text's bytes
// The record ends before the first byte pair that begins no element.
// Document-name record: "Eg", u16 length, the name's bytes, six floats, 00.
struct FaxTextElement {
  char kind = 0;  // 'A', 'b' or 'd'
  uint16_t fontValue = 0;          // 'A'
  std::vector<float> matrix;       // 'b': six values
  float x = 0, y = 0;              // 'd'
  std::vector<float> advances;     // 'd'
  std::string text;                // 'd', as its bytes
};
struct FaxRecord {
  enum class Kind { Text, DocumentName };
  Kind kind = Kind::Text;
  size_t offset = 0;  // of its first byte
  size_t size = 0;
  // The index in Job::operators of the operator after it (the count of
  // operators read before it).
  size_t beforeOperator = 0;
  std::vector<FaxTextElement> elements;  // Text
  std::string name;                      // DocumentName
  std::vector<float> matrix;             // DocumentName: six values
};

struct StreamHeader {
  size_t offset = 0;  // of the binding character
  size_t size = 0;    // up to and with its LF
  char binding = 0;   // ')' low byte first, '(' high byte first
  bool bigEndian = false;
  std::string protocolClass;  // "2"
  std::string revision;       // "1"
  std::string comment;        // after the third ';' (which may be missing), without the LF
  // NUL bytes between the comment and the LF (Ghostscript writes one).
  size_t nulsBeforeLf = 0;
  bool crBeforeLf = false;  // the line ended with CR LF
};

struct Job {
  // An XML job ticket in front of the PJL lines: the bytes from a "<?xml"
  // that starts the job up to its first UEL, as they are; empty when the
  // job does not start so or holds no UEL before its stream header.
  std::string ticket;
  // The lines before the stream header (after the ticket), without their
  // LF or CR LF; a UEL stays at the start of the line it begins.
  std::vector<std::string> pjlLines;
  StreamHeader header;
  std::vector<Operator> operators;
  // The fax records among the operators, in stream order.
  std::vector<FaxRecord> faxRecords;
  // The trailer from the UEL that ended the stream (trailerOffset), split
  // at LF as pjlLines; empty when the stream runs to the end of the job.
  bool hasTrailer = false;
  size_t trailerOffset = 0;
  std::vector<std::string> trailerLines;

  // Operators by name (any name OperatorByName knows), in stream order.
  std::vector<const Operator*> All(std::string_view name) const;
  size_t Count(std::string_view name) const { return All(name).size(); }
  // The first operator of that name at or after index `from`; null if none.
  const Operator* First(std::string_view name, size_t from = 0) const;
  // The index of the first operator of that name at or after `from`, or
  // operators.size().
  size_t IndexOf(std::string_view name, size_t from = 0) const;
  // The names of all operators in order, for sequence checks.
  std::vector<std::string> Names() const;
  // Each page's operators, from its BeginPage to its EndPage (or to the end
  // of the stream when it is not ended), in stream order.
  std::vector<std::vector<const Operator*>> Pages() const;
  // The fax records inside each page of Pages(), in the same order.
  std::vector<std::vector<const FaxRecord*>> PageFaxRecords() const;
};

// The universal exit of PJL: ESC "%-12345X".
inline constexpr std::string_view kUel = "\x1B%-12345X";

// Reads a whole job. False with `error` set when the job holds no stream
// header or the stream is malformed; `job` then holds what was read before.
bool ReadJob(std::span<const uint8_t> bytes, Job& job, ReadError& error);
// The same over a file's bytes; an unreadable file is an error at offset 0.
bool ReadJobFile(const std::filesystem::path& path, Job& job, ReadError& error);

}  // namespace kphost::pclxl
