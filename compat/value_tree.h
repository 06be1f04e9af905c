// A tree of named keys holding typed values, the storage behind printer data
// and the registry hives. Key and value names compare without regard to case
// (the platform's upper-casing of UTF-16 units); enumeration runs in creation
// order. A value is raw bytes plus a type: the tree never interprets them.
//
// Not locked: the owner (the spooler, the registry) serialises every access
// to one tree. Keys are shared objects so that an open registry key survives
// the deletion of its key in the tree and can report it (deleted()).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compat/codepage.h"
#include "compat/win_types.h"

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

namespace compat {

struct TreeValue {
  std::u16string name;  // as first written; "" is the key's default value
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

class KP_API TreeKey : public std::enable_shared_from_this<TreeKey> {
 public:
  using Ptr = std::shared_ptr<TreeKey>;

  explicit TreeKey(std::u16string name = {});
  TreeKey(const TreeKey&) = delete;
  TreeKey& operator=(const TreeKey&) = delete;

  // The key's own name as created ("" for a root).
  const std::u16string& name() const { return name_; }
  // True once the key was removed from its tree (DeleteSubKey of a parent).
  // A deleted key refuses to open or create sub keys and to set values.
  bool deleted() const { return deleted_; }

  // Paths are key names separated by "\"; one trailing "\" is ignored and an
  // empty path names this key. A path that begins with "\", holds an empty
  // component ("a\\b") or a component longer than 255 units is invalid.
  static bool IsValidPath(std::u16string_view path);

  // The sub key at `path` (this key itself for an empty path); null when it
  // is missing, the path is invalid or this key is deleted.
  Ptr OpenSubKey(std::u16string_view path) const;
  // Opens the sub key at `path` (this key for an empty path), creating every
  // missing key on the way.
  // `*created` (optional) tells whether the last key was new. Null when the
  // path is invalid or this key is deleted.
  Ptr CreateSubKey(std::u16string_view path, bool* created = nullptr);
  // Removes the sub key at `path` (not empty). A key that has sub keys is
  // removed only with `withSubKeys`. Returns ERROR_SUCCESS,
  // ERROR_FILE_NOT_FOUND (missing), ERROR_ACCESS_DENIED (has sub keys) or
  // ERROR_INVALID_PARAMETER (empty or invalid path). The removed keys and
  // all below them become deleted().
  DWORD DeleteSubKey(std::u16string_view path, bool withSubKeys);

  // Direct sub keys in creation order.
  size_t SubKeyCount() const { return subKeys_.size(); }
  Ptr SubKeyAt(size_t index) const;
  std::vector<std::u16string> SubKeyNames() const;

  // The value `name`; null when absent. The pointer stays valid until the
  // value is set again or deleted.
  const TreeValue* FindValue(std::u16string_view name) const;
  // Writes the value `name`: a new value goes to the end of the order, an
  // existing one keeps its place and the spelling of its first name.
  // False only when this key is deleted.
  bool SetValue(std::u16string_view name, DWORD type, std::span<const BYTE> data);
  // False when the value is absent.
  bool DeleteValue(std::u16string_view name);
  // Values in creation order.
  size_t ValueCount() const { return values_.size(); }
  const TreeValue& ValueAt(size_t index) const { return values_[index]; }

  // Removes every value and sub key (the sub keys become deleted()).
  void Clear();
  // A deep copy under the name `name` (that is not deleted).
  Ptr Clone(std::u16string name) const;

 private:
  static void MarkDeleted(TreeKey& key);
  Ptr FindChild(std::u16string_view name) const;

  std::u16string name_;
  std::u16string upperName_;
  bool deleted_ = false;
  std::vector<TreeValue> values_;
  std::vector<std::u16string> upperValueNames_;  // parallel to values_
  std::vector<Ptr> subKeys_;
};

// A tree: one root key. Copies are deep; moves keep the keys.
class KP_API ValueTree {
 public:
  ValueTree();
  ValueTree(const ValueTree& other);
  ValueTree& operator=(const ValueTree& other);
  ValueTree(ValueTree&&) noexcept = default;
  ValueTree& operator=(ValueTree&&) noexcept = default;

  TreeKey& root() { return *root_; }
  const TreeKey& root() const { return *root_; }
  const TreeKey::Ptr& rootPtr() const { return root_; }

  // Shorthands over root(): the value `name` of the key at `keyPath`.
  const TreeValue* Find(std::u16string_view keyPath, std::u16string_view name) const;
  // Creates the key when needed; false when the path is invalid.
  bool Set(std::u16string_view keyPath, std::u16string_view name, DWORD type, std::span<const BYTE> data);

 private:
  TreeKey::Ptr root_;
};

}  // namespace compat
