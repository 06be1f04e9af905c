/*
 * Holds a tree of named keys with typed values in memory, looked up without regard to case and
 * addressed by paths with backslashes. ValueTree owns the root and passes paths to TreeKey, which
 * splits them and walks down one component at a time. Keys are shared pointers, so one can outlive
 * its place in the tree; deleting it sets a flag that makes later opens, creations and value
 * writes through it fail. Names keep their spelling, and upper-case copies beside them serve the
 * comparisons.
 */
#include "compat/value_tree.h"

#include <algorithm>

namespace compat {
namespace {

// Counted in UTF-16 units for each component, not for the whole path.
constexpr size_t kMaxKeyNameUnits = 255;

// Splits a valid path into its components (one trailing "\" dropped).
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  // Makes "a\b\" give the same two parts as "a\b".
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find(u'\\', i);
    if (j == std::u16string_view::npos) j = path.size();
    parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

}  // namespace

// ---------------------------------------------------------------------------

TreeKey::TreeKey(std::u16string name) : name_(std::move(name)), upperName_(UpcaseText(name_)) {}

bool TreeKey::IsValidPath(std::u16string_view path) {
  // The empty path is valid and names the key itself.
  if (path.empty()) return true;
  if (path.front() == u'\\') return false;
  for (auto part : SplitPath(path))
    if (part.empty() || part.size() > kMaxKeyNameUnits) return false;
  return true;
}

TreeKey::Ptr TreeKey::FindChild(std::u16string_view name) const {
  const std::u16string upper = UpcaseText(name);
  for (const auto& k : subKeys_)
    if (k->upperName_ == upper) return k;
  return nullptr;
}

TreeKey::Ptr TreeKey::OpenSubKey(std::u16string_view path) const {
  if (deleted_ || !IsValidPath(path)) return nullptr;
  const auto parts = SplitPath(path);
  // The key can return itself only while a shared_ptr owns it, as make_shared arranges. Otherwise
  // lock() gives null.
  if (parts.empty()) return std::const_pointer_cast<TreeKey>(weak_from_this().lock());
  Ptr cur = FindChild(parts[0]);
  for (size_t i = 1; cur && i < parts.size(); ++i) cur = cur->FindChild(parts[i]);
  return cur;
}

// Missing keys along the path are made as well. `created` speaks for the last component: with "a"
// present, "a\b" sets it to true when "b" is new and to false when "b" was there already.
TreeKey::Ptr TreeKey::CreateSubKey(std::u16string_view path, bool* created) {
  if (created) *created = false;
  if (deleted_ || !IsValidPath(path)) return nullptr;
  const auto parts = SplitPath(path);
  if (parts.empty()) return weak_from_this().lock();
  TreeKey* parent = this;
  Ptr cur;
  for (auto part : parts) {
    cur = parent->FindChild(part);
    if (!cur) {
      cur = std::make_shared<TreeKey>(std::u16string(part));
      parent->subKeys_.push_back(cur);
      if (created) *created = true;
    } else if (created) {
      *created = false;
    }
    // The raw pointer stays valid because the key is also held in its parent's subKeys_.
    parent = cur.get();
  }
  return cur;
}

// Walks to the parent of the last component, because the entry has to be removed from that key's
// list. Without `withSubKeys`, a key that still has children is refused and nothing changes.
DWORD TreeKey::DeleteSubKey(std::u16string_view path, bool withSubKeys) {
  if (deleted_ || path.empty() || !IsValidPath(path)) return ERROR_INVALID_PARAMETER;
  auto parts = SplitPath(path);
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  TreeKey* parent = this;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Ptr next = parent->FindChild(parts[i]);
    if (!next) return ERROR_FILE_NOT_FOUND;
    parent = next.get();
  }
  const std::u16string upper = UpcaseText(parts.back());
  auto it = std::find_if(parent->subKeys_.begin(), parent->subKeys_.end(),
                         [&](const Ptr& k) { return k->upperName_ == upper; });
  if (it == parent->subKeys_.end()) return ERROR_FILE_NOT_FOUND;
  if (!withSubKeys && !(*it)->subKeys_.empty()) return ERROR_ACCESS_DENIED;
  // Has to come before the erase, which may destroy the key and ends the use of `it`. Holders of
  // the key or of one below it then see it as deleted.
  MarkDeleted(**it);
  parent->subKeys_.erase(it);
  return ERROR_SUCCESS;
}

void TreeKey::MarkDeleted(TreeKey& key) {
  key.deleted_ = true;
  for (auto& k : key.subKeys_) MarkDeleted(*k);
}

TreeKey::Ptr TreeKey::SubKeyAt(size_t index) const { return index < subKeys_.size() ? subKeys_[index] : nullptr; }

std::vector<std::u16string> TreeKey::SubKeyNames() const {
  std::vector<std::u16string> names;
  names.reserve(subKeys_.size());
  for (const auto& k : subKeys_) names.push_back(k->name_);
  return names;
}

// The pointer leads into values_, so adding or deleting a value or clearing the key can make it
// invalid.
const TreeValue* TreeKey::FindValue(std::u16string_view name) const {
  const std::u16string upper = UpcaseText(name);
  for (size_t i = 0; i < values_.size(); ++i)
    if (upperValueNames_[i] == upper) return &values_[i];
  return nullptr;
}

bool TreeKey::SetValue(std::u16string_view name, DWORD type, std::span<const BYTE> data) {
  if (deleted_) return false;
  const std::u16string upper = UpcaseText(name);
  for (size_t i = 0; i < values_.size(); ++i) {
    if (upperValueNames_[i] == upper) {
      // Overwriting changes type and data only; the name keeps the spelling it was first set with.
      values_[i].type = type;
      values_[i].data.assign(data.begin(), data.end());
      return true;
    }
  }
  values_.push_back(TreeValue{std::u16string(name), type, std::vector<BYTE>(data.begin(), data.end())});
  // upperValueNames_ runs parallel to values_, index by index, so each insertion and removal has
  // to touch both.
  upperValueNames_.push_back(upper);
  return true;
}

bool TreeKey::DeleteValue(std::u16string_view name) {
  const std::u16string upper = UpcaseText(name);
  for (size_t i = 0; i < values_.size(); ++i) {
    if (upperValueNames_[i] == upper) {
      values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
      upperValueNames_.erase(upperValueNames_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void TreeKey::Clear() {
  // The subkeys are marked for those who still hold them. This key itself is not marked and can be
  // filled again.
  for (auto& k : subKeys_) MarkDeleted(*k);
  subKeys_.clear();
  values_.clear();
  upperValueNames_.clear();
}

// Copies the whole subtree into new keys, so later changes on one side do not show on the other.
// Only the top key takes the given name; those below keep theirs.
TreeKey::Ptr TreeKey::Clone(std::u16string name) const {
  auto copy = std::make_shared<TreeKey>(std::move(name));
  copy->values_ = values_;
  copy->upperValueNames_ = upperValueNames_;
  copy->subKeys_.reserve(subKeys_.size());
  for (const auto& k : subKeys_) copy->subKeys_.push_back(k->Clone(k->name_));
  return copy;
}

// ---------------------------------------------------------------------------

ValueTree::ValueTree() : root_(std::make_shared<TreeKey>()) {}
ValueTree::ValueTree(const ValueTree& other) : root_(other.root_->Clone({})) {}
ValueTree& ValueTree::operator=(const ValueTree& other) {
  // The self-check spares a needless deep copy. The clone is complete before root_ lets go of the
  // old tree.
  if (this != &other) root_ = other.root_->Clone({});
  return *this;
}

const TreeValue* ValueTree::Find(std::u16string_view keyPath, std::u16string_view name) const {
  if (keyPath.empty()) return root_->FindValue(name);
  const TreeKey::Ptr key = root_->OpenSubKey(keyPath);
  return key ? key->FindValue(name) : nullptr;
}

bool ValueTree::Set(std::u16string_view keyPath, std::u16string_view name, DWORD type,
                    std::span<const BYTE> data) {
  if (keyPath.empty()) return root_->SetValue(name, type, data);
  // Creates the missing keys on the way. An invalid path gives null, and Set then returns false.
  const TreeKey::Ptr key = root_->CreateSubKey(keyPath);
  return key && key->SetValue(name, type, data);
}

}  // namespace compat
