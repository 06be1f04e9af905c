#include "framework/model/device_description_binary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <utility>

#include "framework/model/dxd_tree.h"
#include "framework/platform/kp_file.h"

namespace Kppf {

WORD DescriptionStringHash(std::string_view text) {
  uint32_t h = 0;
  for (const char c : text) {
    h = (h * 137u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)))) & 0xFFFFu;
  }
  return static_cast<WORD>(h);
}

DeviceDescriptionBinary::DeviceDescriptionBinary() { MakeEmpty(); }

DeviceDescriptionBinary::DeviceDescriptionBinary(DeviceDescriptionBinary&& other) noexcept
    : m_image(std::move(other.m_image)),
      m_size(other.m_size),
      m_emptyHeader(other.m_emptyHeader),
      m_records(other.m_records),
      m_offsets(other.m_offsets),
      m_pool(other.m_pool) {
  other.MakeEmpty();
}

DeviceDescriptionBinary& DeviceDescriptionBinary::operator=(DeviceDescriptionBinary&& other) noexcept {
  if (this != &other) {
    m_image = std::move(other.m_image);
    m_size = other.m_size;
    m_emptyHeader = other.m_emptyHeader;
    m_records = other.m_records;
    m_offsets = other.m_offsets;
    m_pool = other.m_pool;
    other.MakeEmpty();
  }
  return *this;
}

void DeviceDescriptionBinary::MakeEmpty() {
  m_image.reset();
  m_size = kDescriptionHeaderSize;
  m_emptyHeader = DeviceDescriptionCacheHeader{};
  m_emptyHeader.sourceHash = 0xFFFFFFFFu;
  m_emptyHeader.totalSize = kDescriptionHeaderSize;
  m_records = nullptr;
  m_offsets = nullptr;
  m_pool = nullptr;
}

void DeviceDescriptionBinary::PointIntoImage() {
  const DeviceDescriptionCacheHeader& h = Header();
  m_records = reinterpret_cast<const DeviceDescriptionNode*>(bytes() + h.recordTableOffset);
  m_offsets = reinterpret_cast<const DWORD*>(bytes() + h.offsetTableOffset);
  m_pool = reinterpret_cast<const char*>(bytes() + h.poolOffset);
}

const char* DeviceDescriptionBinary::StringAt(WORD index) const {
  if (index == 0 || index >= StringCount()) return "";
  return m_pool + m_offsets[index];
}

// ------------------------------------------------------------------- build

namespace {

// The nodes of one child list that are written: every node after the
// list-start node.
template <typename F>
void ForEachWritten(const CParseNode* first, F&& f) {
  for (const CParseNode* n = first; n; n = n->NextSibling()) {
    if (!n->IsListStart()) f(*n);
  }
}

// The first written node below `node`'s block, or null (no block, or an
// empty one). The block's first node is always its list-start node.
const CParseNode* ChildList(const CParseNode& node) {
  const CParseNode* start = node.FirstChild();
  return start ? start->NextSibling() : nullptr;
}

}  // namespace

bool DeviceDescriptionBinary::Build(const CDxdTree& tree) {
  MakeEmpty();
  const CParseNode* top = tree.GetRoot()->NextSibling();

  // Strings of every written node, in unsigned byte order.
  std::map<std::string, WORD> strings;
  {
    std::deque<const CParseNode*> lists{top};
    while (!lists.empty()) {
      const CParseNode* list = lists.front();
      lists.pop_front();
      ForEachWritten(list, [&](const CParseNode& n) {
        strings.emplace(n.Key(), 0);
        strings.emplace(n.Value(), 0);
        if (n.FirstChild()) lists.push_back(ChildList(n));
      });
    }
  }
  if (strings.size() > kMaxDescriptionStrings) return false;

  std::vector<char> pool;
  std::vector<DWORD> offsets{static_cast<DWORD>(strings.size() + 1)};
  WORD next = 1;
  for (auto& [text, index] : strings) {
    index = next++;
    offsets.push_back(static_cast<DWORD>(pool.size()));
    pool.insert(pool.end(), text.begin(), text.end());
    pool.push_back('\0');
  }

  // Records, breadth-first: each queued pair is (parent record, child list).
  std::vector<DeviceDescriptionNode> records(1, DeviceDescriptionNode{});
  std::deque<std::pair<size_t, const CParseNode*>> queue{{0, top}};
  while (!queue.empty()) {
    const auto [parent, list] = queue.front();
    queue.pop_front();
    records[parent].firstChild = static_cast<DWORD>(records.size());
    ForEachWritten(list, [&](const CParseNode& n) {
      DeviceDescriptionNode r{};
      r.keyIndex = strings[n.Key()];
      r.valueIndex = strings[n.Value()];
      r.keyHash = DescriptionStringHash(n.Key());
      r.valueHash = DescriptionStringHash(n.Value());
      if (n.FirstChild()) queue.emplace_back(records.size(), ChildList(n));
      records.push_back(r);
    });
    records.push_back(DeviceDescriptionNode{});  // the run's terminator
  }
  records[0].firstChild = static_cast<DWORD>(records.size());

  const uint64_t recordTable = kDescriptionHeaderSize;
  const uint64_t offsetTable = recordTable + sizeof(DeviceDescriptionNode) * uint64_t{records.size()};
  const uint64_t poolStart = offsetTable + 4 * uint64_t{offsets.size()};
  const uint64_t total = poolStart + pool.size();
  if (total > std::numeric_limits<DWORD>::max()) return false;

  const size_t words = static_cast<size_t>((total + 3) / 4);
  Image image(static_cast<DWORD*>(std::calloc(words, sizeof(DWORD))));
  if (!image) return false;
  BYTE* out = reinterpret_cast<BYTE*>(image.get());
  DeviceDescriptionCacheHeader h{};
  h.magic = kDescriptionMagic;
  h.version = 1;
  h.headerSize = static_cast<WORD>(kDescriptionHeaderSize);
  h.totalSize = static_cast<DWORD>(total);
  h.recordCount = static_cast<DWORD>(records.size());
  h.stringCount = static_cast<WORD>(offsets.size());
  h.poolSize = static_cast<DWORD>(pool.size());
  h.recordTableOffset = static_cast<DWORD>(recordTable);
  h.offsetTableOffset = static_cast<DWORD>(offsetTable);
  h.poolOffset = static_cast<DWORD>(poolStart);
  std::memcpy(out, &h, sizeof h);
  std::memcpy(out + recordTable, records.data(), records.size() * sizeof(DeviceDescriptionNode));
  std::memcpy(out + offsetTable, offsets.data(), offsets.size() * 4);
  if (!pool.empty()) std::memcpy(out + poolStart, pool.data(), pool.size());

  m_image = std::move(image);
  m_size = static_cast<size_t>(total);
  PointIntoImage();
  return true;
}

// -------------------------------------------------------------------- read

namespace {

// The first read asks for this much; most descriptions fit, so one read
// that comes back short gets the whole file.
constexpr size_t kFirstRead = 64 * 1024;
// Sizes are 32-bit: a larger file is no form.
constexpr size_t kMaxImage = std::numeric_limits<DWORD>::max();

// A read-mode file whose reads tell a failure from the end of the file.
class CImageFile : public CKpFile {
 public:
  // The bytes read into `*got`; false when the read fails.
  bool ReadSome(void* buffer, DWORD count, DWORD* got) {
    *got = 0;
    return m_handle && ReadFile(m_handle, buffer, count, got, nullptr);
  }
};

}  // namespace

bool DeviceDescriptionBinary::Read(const std::u16string& path) {
  MakeEmpty();
  CImageFile file;
  if (!file.Open(path.c_str(), 0)) return false;
  size_t capacity = kFirstRead;
  Image image(static_cast<DWORD*>(std::malloc(capacity)));
  if (!image) return false;
  size_t got = 0;
  for (;;) {
    DWORD n = 0;
    if (!file.ReadSome(reinterpret_cast<BYTE*>(image.get()) + got, static_cast<DWORD>(capacity - got), &n)) {
      return false;
    }
    got += n;
    if (got < capacity) break;  // a short read: the end of the file
    // The buffer is full: the file may go on. Grow to its size and one
    // byte more, so that the read of the rest comes back short.
    if (capacity > kMaxImage) return false;
    const size_t size = file.GetSize();
    const size_t grown = std::min(std::max(size + 1, capacity * 2), kMaxImage + 1);
    DWORD* bigger = static_cast<DWORD*>(std::realloc(image.get(), grown));
    if (!bigger) return false;
    (void)image.release();
    image.reset(bigger);
    capacity = grown;
  }
  if (got <= kDescriptionHeaderSize) return false;
  // Keep only the file's bytes, the last word's padding cleared.
  const size_t words = (got + 3) / 4;
  if (DWORD* fitted = static_cast<DWORD*>(std::realloc(image.get(), words * sizeof(DWORD)))) {
    (void)image.release();
    image.reset(fitted);
  }
  std::memset(reinterpret_cast<BYTE*>(image.get()) + got, 0, words * sizeof(DWORD) - got);
  return Adopt(std::move(image), got);
}

bool DeviceDescriptionBinary::CheckSizes(size_t size) const {
  const DeviceDescriptionCacheHeader& h = Header();
  const uint64_t recordTable = h.recordTableOffset;
  const uint64_t offsetTable = recordTable + uint64_t{12} * h.recordCount;
  const uint64_t poolStart = offsetTable + uint64_t{4} * h.stringCount;
  if (h.headerSize < kDescriptionHeaderSize || recordTable != h.headerSize) return false;
  if (h.offsetTableOffset != offsetTable || h.poolOffset != poolStart) return false;
  if (uint64_t{h.totalSize} != poolStart + h.poolSize || h.totalSize != size) return false;
  // Record 0 and offset entry 0 repeat the two counts.
  if (h.recordCount == 0 || h.stringCount == 0) return false;
  DWORD record0Child = 0, offset0 = 0;
  std::memcpy(&record0Child, bytes() + recordTable + offsetof(DeviceDescriptionNode, firstChild), 4);
  std::memcpy(&offset0, bytes() + offsetTable, 4);
  return record0Child == h.recordCount && (offset0 & 0xFFFFu) == h.stringCount;
}

bool DeviceDescriptionBinary::CheckLayout() const {
  const DWORD count = Header().recordCount;
  const WORD strings = Header().stringCount;
  const DWORD poolSize = Header().poolSize;
  // Every string starts inside the pool and the pool ends with a zero byte,
  // so each one ends inside it.
  if (strings > 1 && (poolSize == 0 || m_pool[poolSize - 1] != '\0')) return false;
  for (WORD i = 1; i < strings; ++i) {
    if (m_offsets[i] >= poolSize) return false;
  }
  // The runs must follow one another in the order a breadth-first walk meets
  // them: each first-child field names the next run not yet laid out. That
  // makes the records a tree, every record part of exactly one run. The walk
  // meets the runs in table order, so the queue of runs it would keep is the
  // first-child fields met so far, in table order: `named` goes through
  // them, behind the run being checked.
  DWORD start = 1;  // the run being checked
  DWORD named = 1;  // the records before it have named their runs
  for (;;) {
    DWORD i = start;
    for (;; ++i) {
      if (i >= count) return false;
      const DeviceDescriptionNode& r = m_records[i];
      if (r.keyIndex == 0) {
        // A terminator is twelve zero bytes.
        if (r.valueIndex != 0 || r.keyHash != 0 || r.valueHash != 0 || r.firstChild != 0) return false;
        break;
      }
      if (r.keyIndex >= strings || r.valueIndex >= strings) return false;
    }
    const DWORD next = i + 1;  // where the next run must start
    // The next run is the one the first record not yet taken names, among
    // the records checked so far; without one the runs are all there.
    while (named < next && m_records[named].firstChild == 0) ++named;
    if (named == next) return next == count;
    if (m_records[named].firstChild != next) return false;
    ++named;
    start = next;
  }
}

bool DeviceDescriptionBinary::ReadImage(const BYTE* data, size_t size) {
  MakeEmpty();
  if (data == nullptr || size <= kDescriptionHeaderSize || size > kMaxImage) return false;
  const size_t words = (size + 3) / 4;
  Image image(static_cast<DWORD*>(std::calloc(words, sizeof(DWORD))));
  if (!image) return false;
  std::memcpy(image.get(), data, size);
  return Adopt(std::move(image), size);
}

bool DeviceDescriptionBinary::Adopt(Image image, size_t size) {
  m_image = std::move(image);
  m_size = size;
  if (CheckSizes(size)) {
    PointIntoImage();
    if (CheckLayout()) return true;
  }
  MakeEmpty();
  return false;
}

// ------------------------------------------------------------------- write

std::vector<BYTE> DeviceDescriptionBinary::Bytes() const {
  const BYTE* b = bytes();
  return std::vector<BYTE>(b, b + m_size);
}

DWORD DeviceDescriptionBinary::Write(CKpFile& file) const {
  const DeviceDescriptionCacheHeader& h = Header();
  DWORD written = file.Write(bytes(), h.headerSize);
  if (IsEmpty()) return written;
  written += file.Write(m_records, 12 * h.recordCount);
  written += file.Write(m_offsets, 4 * DWORD{h.stringCount});
  written += file.Write(m_pool, h.poolSize);
  return written;
}

}  // namespace Kppf
