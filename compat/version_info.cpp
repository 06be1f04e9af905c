/*
 * Reads version resources and looks up values in them by path. ReadVersionResource copies the
 * bytes out of a module and checks them; the two GetFileVersionInfo functions return their size or
 * the copy, which the caller then hands to VerQueryValueW. Every lookup first walks the whole tree
 * with CheckTree and only then descends, so the descent can reread nodes without testing each
 * result. Positions are offsets from the block's first byte, which is also the base for all
 * alignment.
 */
#include "compat/version_info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compat/module.h"
#include "compat/resource.h"

namespace compat {
namespace {

constexpr size_t kHeader = 6;  // wLength, wValueLength, wType

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
size_t Align4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

// Builds the little-endian word from single bytes, so `offset` needs no alignment. The caller must
// know that offset + 1 is inside the block.
WORD ReadWord(const BYTE* data, size_t offset) {
  return static_cast<WORD>(data[offset] | (data[offset + 1] << 8));
}

// One node's parts, as offsets from the block's first byte.
struct Node {
  size_t start = 0;
  size_t end = 0;        // start + wLength
  size_t key = 0;        // first unit of the key
  size_t keyUnits = 0;   // units before the NUL
  size_t value = 0;      // first byte of the value
  size_t valueBytes = 0;
  WORD valueLength = 0;  // as written
  bool text = false;
  size_t children = 0;   // first child (== end when none)
};

std::string At(size_t offset, const char* what) { return "offset " + std::to_string(offset) + ": " + what; }

// Reads the node at `start` that must end by `limit`.
bool ReadNode(const BYTE* data, size_t start, size_t limit, Node& node, std::string& error) {
  // The six header bytes must lie within `limit` before any of them is read.
  if (start + kHeader > limit) return error = At(start, "node header past its parent"), false;
  const size_t length = ReadWord(data, start);
  // The shortest node is 8 bytes: the header and the NUL of an empty key. This minimum also
  // guarantees that a walk over siblings moves forward.
  if (length < kHeader + 2) return error = At(start, "node shorter than its header and key"), false;
  if (start + length > limit) return error = At(start, "node longer than its parent"), false;
  node.start = start;
  node.end = start + length;
  node.valueLength = ReadWord(data, start + 2);
  const WORD type = ReadWord(data, start + 4);
  if (type > 1) return error = At(start, "value type neither 0 nor 1"), false;
  node.text = type == 1;
  node.key = start + kHeader;
  size_t unit = node.key;
  while (true) {
    // Checked before each read, so a key without a NUL stops at the node's end and does not run
    // into its neighbour.
    if (unit + 2 > node.end) return error = At(start, "key without its NUL"), false;
    if (ReadWord(data, unit) == 0) break;
    unit += 2;
  }
  node.keyUnits = (unit - node.key) / 2;
  // For the key "VS_VERSION_INFO" at offset 6, the 15 units put the NUL at 36. The byte after it
  // is 38, so the value starts at 40, and a 52-byte value puts the children at 92.
  node.value = Align4(unit + 2);
  node.valueBytes = node.text ? static_cast<size_t>(node.valueLength) * 2 : node.valueLength;
  if (node.valueBytes == 0) {
    // A node without a value may end right after its key, with no padding, so the rounded offset
    // can lie past its end and is pulled back.
    node.value = std::min(node.value, node.end);
  } else if (node.value + node.valueBytes > node.end) {
    return error = At(start, "value past its node"), false;
  }
  if (node.text && node.valueBytes > 0) {
    bool terminated = false;
    // Any NUL within the value is enough; it need not be the last unit. The bounds check above
    // keeps these reads inside the node.
    for (size_t at = node.value; at < node.value + node.valueBytes; at += 2) {
      if (ReadWord(data, at) == 0) {
        terminated = true;
        break;
      }
    }
    if (!terminated) return error = At(start, "text value without a NUL"), false;
  }
  // The node's length may leave out the final padding. Capping at the end makes such a node read
  // as having no children.
  node.children = std::min(Align4(node.value + node.valueBytes), node.end);
  return true;
}

bool CheckTree(const BYTE* data, size_t start, size_t limit, int depth, Node& node, std::string& error) {
  // The root has depth 0, so 17 levels are accepted. The cap bounds the recursion, whose depth is
  // set by the data.
  if (depth > 16) return error = At(start, "nodes nested too deep"), false;
  if (!ReadNode(data, start, limit, node, error)) return false;
  size_t child = node.children;
  while (child < node.end) {
    Node inner;
    // The parent's end is the limit for the child, so no node can reach beyond the one that holds
    // it.
    if (!CheckTree(data, child, node.end, depth + 1, inner, error)) return false;
    // Siblings start on 4-byte boundaries. After the last one the rounded offset may exceed
    // node.end, which simply ends the loop.
    child = Align4(inner.end);
  }
  return true;
}

// Folds ASCII letters only; other units must match exactly.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool KeyIs(const BYTE* data, const Node& node, const std::u16string& key) {
  if (node.keyUnits != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (Fold(static_cast<char16_t>(ReadWord(data, node.key + 2 * i))) != Fold(key[i])) return false;
  }
  return true;
}

// The block's size as its root says, bounded by `size`.
bool RootSize(const BYTE* data, size_t size, size_t& rootSize, std::string& error) {
  if (size < kHeader) return error = At(0, "block shorter than a node header"), false;
  rootSize = ReadWord(data, 0);
  // Bytes after the root node are allowed, and the check then covers only the root's own length.
  if (rootSize > size) return error = At(0, "root node longer than the block"), false;
  return true;
}

}  // namespace

bool CheckVersionBlock(const BYTE* data, size_t size, std::string& error) {
  if (!data) return error = "no block", false;
  size_t rootSize = 0;
  if (!RootSize(data, size, rootSize, error)) return false;
  Node root;
  return CheckTree(data, 0, rootSize, 0, root, error);
}

bool FindVersionValue(const BYTE* data, size_t size, const std::u16string& path, size_t& offset, UINT& length,
                      std::string& error, bool* text) {
  if (text) *text = false;
  if (!CheckVersionBlock(data, size, error)) return false;
  Node node;
  // The result can be ignored because CheckVersionBlock has just accepted this same node; the same
  // holds for the child reads below.
  ReadNode(data, 0, ReadWord(data, 0), node, error);
  std::vector<std::u16string> keys;
  for (size_t at = 0; at <= path.size();) {
    const size_t next = std::min(path.find(u'\\', at), path.size());
    // Empty components are dropped, so leading, doubled and trailing backslashes have no effect.
    // "\VarFileInfo\Translation" gives two keys, while "\" and "" give none and ask for the root's
    // value.
    if (next > at) keys.push_back(path.substr(at, next - at));
    at = next + 1;
  }
  if (keys.empty()) {
    VS_FIXEDFILEINFO fixed;
    if (node.text || node.valueBytes != sizeof(fixed)) return error = "not found: \\ (no fixed file information)", false;
    // Copied out because the block may start at an address that is not aligned for the structure.
    std::memcpy(&fixed, data + node.value, sizeof(fixed));
    if (fixed.dwSignature != VS_FFI_SIGNATURE) return error = "not found: \\ (no fixed file information)", false;
    offset = node.value;
    length = sizeof(fixed);
    return true;
  }
  for (const std::u16string& key : keys) {
    bool found = false;
    size_t child = node.children;
    while (child < node.end) {
      Node inner;
      ReadNode(data, child, node.end, inner, error);
      if (KeyIs(data, inner, key)) {
        // The first matching sibling wins when keys repeat. The copy makes it the parent for the
        // next key.
        node = inner;
        found = true;
        break;
      }
      child = Align4(inner.end);
    }
    if (!found) {
      error = "not found: ";
      for (char16_t c : path) error += c < 0x80 ? static_cast<char>(c) : '?';
      return false;
    }
  }
  if (node.valueBytes == 0) {
    // An empty value: the key's NUL stands for its text.
    offset = node.key + 2 * node.keyUnits;
    length = 0;
    if (text) *text = node.text;
    return true;
  }
  offset = node.value;
  // Text keeps its written length in UTF-16 units, while binary data is counted in bytes: a text
  // of 5 units spans 10 bytes but reports 5.
  length = node.text ? node.valueLength : static_cast<UINT>(node.valueBytes);
  if (text) *text = node.text;
  return true;
}

namespace {

// The version resource of `fileName`, copied.
bool ReadVersionResource(LPCWSTR fileName, std::vector<BYTE>& bytes) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HMODULE module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  bool ok = false;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION)) {
    HGLOBAL loaded = LoadResource(module, found);
    const auto* first = static_cast<const BYTE*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, found);
    if (first && size > 0) {
      // The bytes must be copied before FreeLibrary, since the resource memory belongs to the
      // loaded module.
      bytes.assign(first, first + size);
      ok = true;
    }
  }
  // Taken before FreeLibrary, which may change the last error and hide why the lookup failed.
  const DWORD lastError = GetLastError();
  FreeLibrary(module);
  if (!ok) {
    SetLastError(lastError ? lastError : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  std::string error;
  if (!CheckVersionBlock(bytes.data(), bytes.size(), error)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace compat

extern "C" {

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  std::vector<BYTE> bytes;
  if (!compat::ReadVersionResource(fileName, bytes)) return 0;
  // This is the size of the whole resource, the amount GetFileVersionInfoW copies, and it may
  // exceed the length in the root node.
  return static_cast<DWORD>(bytes.size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  std::vector<BYTE> bytes;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!compat::ReadVersionResource(fileName, bytes)) return FALSE;
  if (bytes.size() > length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* data = static_cast<const BYTE*>(block);
  // With no size argument, the root's wLength is the only bound, so the caller's block must be
  // readable for that many bytes.
  const size_t size = static_cast<size_t>(data[0] | (data[1] << 8));
  size_t offset = 0;
  UINT found = 0;
  std::string error;
  if (!compat::FindVersionValue(data, size, std::u16string(subBlock), offset,
                                found, error)) {
    // The error code depends on the message's prefix: text beginning with "not found" means a
    // missing path, anything else a malformed block. Rewording the messages in FindVersionValue
    // would change the codes returned here.
    SetLastError(error.rfind("not found", 0) == 0 ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_DATA);
    return FALSE;
  }
  *buffer = const_cast<BYTE*>(data + offset);
  *length = found;
  return TRUE;
}

}  // extern "C"
