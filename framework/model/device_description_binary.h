// DeviceDescriptionBinary: the compact read-only form of the device
// description that every query walks, and the byte layout of the description
// cache file (".dxdc") and of binary source files.
//
// Layout, little-endian, the four parts one after the other:
//   header        44 bytes (DeviceDescriptionCacheHeader)
//   record table  12 bytes per record (DeviceDescriptionNode), record 0 first
//   offset table  4 bytes per string entry, entry 0 first
//   pool          the strings in index order, each followed by one zero byte
//
// Record 0 is zero but for its first-child field, which holds the record
// count. The top-level run starts at record 1; a run is the records of one
// child list followed by a terminator of twelve zero bytes, and the runs are
// laid out breadth-first. Offset entry 0 holds the string count; entry i the
// pool offset of string i. Strings are numbered from 1 in ascending order of
// their bytes (compared unsigned), each distinct key and value once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class CDxdTree;
class CKpFile;

static_assert(std::endian::native == std::endian::little, "the description is used in place");

struct DeviceDescriptionCacheHeader {
  DWORD reserved;           // 0: its first two bytes mark a source file as binary
  DWORD magic;              // "CDXD" as written here; not checked by readers
  DWORD sourceHash;         // hash of the source files it was built from
  WORD version;             // 1; not checked by readers
  WORD headerSize;          // 44
  DWORD totalSize;          // bytes of the whole file
  DWORD recordCount;        // records, record 0 included
  WORD stringCount;         // offset-table entries, entry 0 included
  WORD reserved2;           // 0
  DWORD poolSize;           // bytes of the pool
  DWORD recordTableOffset;  // 44
  DWORD offsetTableOffset;  // record table offset + 12 * record count
  DWORD poolOffset;         // offset table offset + 4 * string count
};
static_assert(sizeof(DeviceDescriptionCacheHeader) == 44);

struct DeviceDescriptionNode {
  WORD keyIndex;     // 0 only in record 0 and terminators
  WORD valueIndex;
  WORD keyHash;      // DescriptionStringHash of the key text
  WORD valueHash;    // DescriptionStringHash of the value text
  DWORD firstChild;  // first record of the child run, 0 without a block
};
static_assert(sizeof(DeviceDescriptionNode) == 12);

inline constexpr DWORD kDescriptionMagic = 0x44584443;  // "CDXD"
inline constexpr DWORD kDescriptionHeaderSize = 44;
// String indices are 16-bit and 0 names no string.
inline constexpr size_t kMaxDescriptionStrings = 65534;

// h = h * 137 + b over the bytes, each taken as a signed 8-bit number
// (0x80 to 0xFF count as b - 256), modulo 65536: "A" 65, "AB" 8971.
WORD DescriptionStringHash(std::string_view text);

class DeviceDescriptionBinary {
 public:
  // The empty form: a 44-byte header, zero but for source hash 0xFFFFFFFF
  // and total size 44, with no records, offsets or pool. It is never
  // queried; readers treat it as "no description".
  DeviceDescriptionBinary();
  // A moved-from form is the empty form.
  DeviceDescriptionBinary(DeviceDescriptionBinary&& other) noexcept;
  DeviceDescriptionBinary& operator=(DeviceDescriptionBinary&& other) noexcept;
  DeviceDescriptionBinary(const DeviceDescriptionBinary&) = delete;
  DeviceDescriptionBinary& operator=(const DeviceDescriptionBinary&) = delete;
  ~DeviceDescriptionBinary() = default;

  // Builds the form from the tree's nodes (list-start nodes and the blocks
  // hanging below them are left out); magic "CDXD", version 1, source hash
  // 0. False, leaving the empty form, when the tree holds more than
  // kMaxDescriptionStrings distinct strings or its size does not fit 32 bits.
  bool Build(const CDxdTree& tree);

  // Reads the whole file and checks it as ReadImage does. The file is read
  // until a read comes back short (its end), so a file that grows or shrinks
  // while it is read is taken as it ends. Any failure (missing, 44 bytes or
  // less, a failed read, inconsistent, larger than 32-bit sizes allow)
  // leaves the empty form and answers false; nothing is thrown.
  bool Read(const std::u16string& path);
  // The same checks on bytes in memory (a copy is kept). Besides the size
  // rules of the header (record count = record 0's first-child field,
  // string count = offset entry 0, each table right after the previous one,
  // total size = pool end = `size`), every record must lie where the
  // breadth-first layout puts it, every string index must name an entry of
  // the offset table and every string must end inside the pool: a form that
  // points outside itself is refused.
  bool ReadImage(const BYTE* data, size_t size);

  // True for the empty form.
  bool IsEmpty() const { return m_records == nullptr; }

  const DeviceDescriptionCacheHeader& Header() const { return *header(); }
  void SetSourceHash(DWORD hash) { header()->sourceHash = hash; }
  void SetMagic(DWORD magic) { header()->magic = magic; }

  // The record table (null for the empty form) and its length.
  const DeviceDescriptionNode* Records() const { return m_records; }
  DWORD RecordCount() const { return m_records ? Header().recordCount : 0; }
  // The offset table and the pool (null for the empty form).
  const DWORD* StringOffsets() const { return m_offsets; }
  WORD StringCount() const { return m_offsets ? Header().stringCount : 0; }
  const char* Pool() const { return m_pool; }
  DWORD PoolSize() const { return m_pool ? Header().poolSize : 0; }
  // The zero-terminated string of index `index`; "" for index 0 or an index
  // outside the offset table.
  const char* StringAt(WORD index) const;

  // The whole form as the bytes of a file.
  std::vector<BYTE> Bytes() const;
  // Writes the header, the record table, the offset table and the pool, in
  // that order; returns the bytes written (complete when it equals the
  // header's total size).
  DWORD Write(CKpFile& file) const;

 private:
  struct FreeImage {
    void operator()(DWORD* p) const noexcept { std::free(p); }
  };
  using Image = std::unique_ptr<DWORD[], FreeImage>;

  // The image's header, or the empty form's own when there is no image.
  DeviceDescriptionCacheHeader* header() const {
    return m_image ? reinterpret_cast<DeviceDescriptionCacheHeader*>(m_image.get()) : &m_emptyHeader;
  }
  const BYTE* bytes() const { return reinterpret_cast<const BYTE*>(header()); }
  void MakeEmpty();
  // Takes `image` (`size` bytes, at least a header, allocated with malloc)
  // as the form when it passes the checks; otherwise the empty form.
  bool Adopt(Image image, size_t size);
  void PointIntoImage();
  bool CheckSizes(size_t size) const;
  bool CheckLayout() const;

  Image m_image;  // the file image, DWORD-aligned; null for the empty form
  size_t m_size = 0;  // bytes of the image (44 for the empty form)
  mutable DeviceDescriptionCacheHeader m_emptyHeader{};
  const DeviceDescriptionNode* m_records = nullptr;
  const DWORD* m_offsets = nullptr;
  const char* m_pool = nullptr;
};

}  // namespace Kppf
