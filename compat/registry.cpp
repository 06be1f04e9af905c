/*
 * Implements an in-memory registry behind the Win32 Reg functions, with a direct-access class and
 * a text file format beside it. There are two trees, machine and users, each with a read-only
 * flag, and one mutex guards all of it. A Win32 call turns its HKEY into a Ref, takes the lock in
 * WithKey, finds the tree node, and checks rights and flags before touching it. The Registry
 * methods work from a predefined root under the same lock but do not look at the read-only flags.
 * Saving walks the trees into lines of text; loading parses into fresh trees first and replaces
 * the live content only when the whole text was accepted.
 */
#include "compat/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <unistd.h>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"

namespace compat {

// The two trees that exist. HKEY_CURRENT_USER and HKEY_CLASSES_ROOT are keys inside them, so
// locking a hive also locks the predefined keys that lie in it.
enum class Hive { Machine, Users };

// Held by shared_ptr from the Registry and from each open key object, so a handle that outlives
// its Registry still has a valid mutex and tree. The mutex is not recursive: code that runs under
// it must not call back into a function that takes it.
struct Registry::State {
  std::mutex mutex;
  ValueTree machine;
  ValueTree users;
  bool machineReadOnly = false;
  bool usersReadOnly = false;

  // Asked again at each write or delete through the API, not only at open, so turning the flag on
  // also stops handles that were opened with write rights before.
  bool ReadOnly(Hive h) const { return h == Hive::Machine ? machineReadOnly : usersReadOnly; }
};

namespace {

using State = Registry::State;

// Rights that a read-only hive refuses at open. The generic rights are missing here on purpose:
// MapRights has already turned them into key rights when OpenOrCreate tests this mask.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// What an opened HKEY refers to in the handle table. Its rights are fixed at open, and holding the
// node keeps it in memory after the key is deleted, which is why WithKey has to ask deleted()
// before using it.
class RegKeyObject final : public KernelObject {
 public:
  RegKeyObject(std::shared_ptr<State> s, TreeKey::Ptr k, Hive h, REGSAM a)
      : state(std::move(s)), key(std::move(k)), hive(h), access(a) {}
  const std::shared_ptr<State> state;
  const TreeKey::Ptr key;
  const Hive hive;
  const REGSAM access;
};

enum class Predefined { None, ClassesRoot, CurrentUser, LocalMachine, Users };

// None means the handle is no predefined key known here, and callers then look it up in the handle
// table or fail.
Predefined PredefinedOf(HKEY h) {
  if (h == HKEY_CLASSES_ROOT) return Predefined::ClassesRoot;
  if (h == HKEY_CURRENT_USER) return Predefined::CurrentUser;
  if (h == HKEY_LOCAL_MACHINE) return Predefined::LocalMachine;
  if (h == HKEY_USERS) return Predefined::Users;
  return Predefined::None;
}

// HKEY_CLASSES_ROOT counts as Machine because PredefinedNode places it at SOFTWARE\Classes in the
// machine tree. The answer for None has no meaning; Ref::hive() takes the hive from the key object
// in that case.
Hive HiveOf(Predefined p) {
  return (p == Predefined::CurrentUser || p == Predefined::Users) ? Hive::Users : Hive::Machine;
}

// The key name of a user below HKEY_USERS: one valid path component.
std::u16string UserKeyName(std::u16string name) {
  if (name.empty()) name = u"user";
  // The result is used as a path by CreateSubKey, where a backslash would split it into two keys:
  // "DOM\joe" becomes "DOM_joe".
  std::replace(name.begin(), name.end(), u'\\', u'_');
  // 255 is also the longest key name ParseHives accepts, so a saved user key can be loaded back.
  if (name.size() > 255) name.resize(255);
  return name;
}

// The node of a predefined key; the state's lock is held. HKCU and HKCR are
// made on first use.
TreeKey::Ptr PredefinedNode(State& s, Predefined p, const std::u16string& user) {
  switch (p) {
    case Predefined::LocalMachine:
      return s.machine.rootPtr();
    case Predefined::Users:
      return s.users.rootPtr();
    case Predefined::CurrentUser:
      // CreateSubKey runs on each use, so the user's key comes back by itself after Clear() or a
      // load that did not contain it. Even a pure read of HKEY_CURRENT_USER can therefore add a
      // key to the tree.
      return s.users.root().CreateSubKey(user);
    case Predefined::ClassesRoot:
      return s.machine.root().CreateSubKey(u"SOFTWARE\\Classes");
    case Predefined::None:
      break;
  }
  return nullptr;
}

// What a caller's HKEY stands for, found before taking the state's lock.
struct Ref {
  // Either `object` is set, for an opened key, or `predefined` is other than None. Holding `state`
  // here keeps the mutex alive for as long as WithKey has it locked.
  std::shared_ptr<State> state;
  Predefined predefined = Predefined::None;
  std::u16string user;                  // for HKEY_CURRENT_USER
  std::shared_ptr<RegKeyObject> object;  // for an opened key

  Hive hive() const { return object ? object->hive : HiveOf(predefined); }
  // The node (lock held); null when a predefined root cannot be made.
  TreeKey::Ptr Node() const { return object ? object->key : PredefinedNode(*state, predefined, user); }
  // The rights of the handle (lock held).
  REGSAM Access() const {
    // An opened key answers with the rights it was given at open. A predefined key has no open
    // step, so its rights follow the hive's flag at this moment.
    if (object) return object->access;
    return state->ReadOnly(hive()) ? KEY_READ : KEY_ALL_ACCESS;
  }
};

bool Resolve(HKEY h, Ref& out) {
  const Predefined p = PredefinedOf(h);
  if (p != Predefined::None) {
    // The user name is read here, ahead of the lock, and stored in the Ref so that Node() needs
    // nothing from the System while the lock is held.
    System& sys = System::Current();
    out.state = sys.registry().state();
    out.predefined = p;
    if (p == Predefined::CurrentUser) out.user = UserKeyName(sys.userName());
    return true;
  }
  // The shared pointer keeps the key object alive through the call even if another thread closes
  // the handle meanwhile. A handle of another kind gives null and so ERROR_INVALID_HANDLE in
  // WithKey.
  auto obj = HandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(h));
  if (!obj) return false;
  out.state = obj->state;
  out.object = std::move(obj);
  return true;
}

// A null string counts as empty, which lets a null value name select the unnamed value and a null
// subkey reach OpenOrCreate as an empty path.
std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

std::u16string FromAnsi(LPCSTR s) { return s ? AnsiToWide(s) : std::u16string(); }

// The generic and maximum rights in terms of key rights; the view flags go.
REGSAM MapRights(REGSAM sam, bool readOnlyHive) {
  // The generic, maximum and view bits are removed before their equivalents are added, because
  // later checks test only plain key rights such as KEY_SET_VALUE and the stored mask must contain
  // just those.
  REGSAM r = sam & ~(KEY_WOW64_RES | MAXIMUM_ALLOWED | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (sam & GENERIC_READ) r |= KEY_READ;
  if (sam & GENERIC_WRITE) r |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) r |= KEY_EXECUTE;
  if (sam & GENERIC_ALL) r |= KEY_ALL_ACCESS;
  // On a read-only hive "maximum" shrinks to KEY_READ, so an open with MAXIMUM_ALLOWED succeeds
  // there instead of being refused for asking write rights.
  if (sam & MAXIMUM_ALLOWED) r |= readOnlyHive ? KEY_READ : KEY_ALL_ACCESS;
  return r;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return EqualNoCase(a, b); }

// The 32-bit view: "SOFTWARE\x" below HKEY_LOCAL_MACHINE is
// "SOFTWARE\WOW6432Node\x".
std::u16string ApplyView(const Ref& ref, std::u16string_view path, bool view32) {
  std::u16string out(path);
  // Only paths given relative to HKEY_LOCAL_MACHINE itself are redirected. A path below an opened
  // key is left alone, since its Ref has predefined None.
  if (!view32 || ref.predefined != Predefined::LocalMachine) return out;
  const size_t sep = path.find(u'\\');
  const std::u16string_view first = path.substr(0, sep);
  if (!EqualsNoCase(first, u"SOFTWARE")) return out;
  std::u16string_view rest = sep == std::u16string_view::npos ? std::u16string_view() : path.substr(sep + 1);
  const size_t sep2 = rest.find(u'\\');
  // A path that already names WOW6432Node stays as it is, so the node is not inserted twice.
  if (EqualsNoCase(rest.substr(0, sep2), u"WOW6432Node")) return out;
  // The caller's spelling of the first part is kept. "Software" alone becomes
  // "Software\WOW6432Node", and "Software\A\B" becomes "Software\WOW6432Node\A\B".
  out = std::u16string(first) + u"\\WOW6432Node";
  if (!rest.empty()) out += u"\\" + std::u16string(rest);
  return out;
}

// Gives subkeys ordered by upper-cased name instead of creation order. The list is built anew at
// each call, so an enumeration index means the same key only while no subkey is added or removed
// between calls.
std::vector<TreeKey::Ptr> SortedSubKeys(const TreeKey& key) {
  std::vector<std::pair<std::u16string, TreeKey::Ptr>> keyed;
  keyed.reserve(key.SubKeyCount());
  for (size_t i = 0; i < key.SubKeyCount(); ++i) {
    TreeKey::Ptr k = key.SubKeyAt(i);
    // std::move(k) is only a cast, so k->name() is still readable whichever argument is evaluated
    // first; the pointer moves when the pair is constructed.
    keyed.emplace_back(UpcaseText(k->name()), std::move(k));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TreeKey::Ptr> out;
  out.reserve(keyed.size());
  for (auto& [upper, k] : keyed) out.push_back(std::move(k));
  return out;
}

// Decides which data gets converted between ANSI and UTF-16 and which gets terminators. All other
// types pass through as raw bytes.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::u16string UnitsOf(std::span<const BYTE> data) {
  // An odd last byte is dropped: 5 bytes give 2 units. The copy goes through memcpy because byte
  // data need not be aligned for char16_t.
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

// Stores the units in the machine's own byte order and adds no terminator; callers append the NUL
// they want beforehand.
std::vector<BYTE> BytesOf(std::u16string_view s) {
  std::vector<BYTE> out(s.size() * 2);
  if (!s.empty()) std::memcpy(out.data(), s.data(), out.size());
  return out;
}

// A value's data as the "A" functions return it.
std::vector<BYTE> AnsiData(const TreeValue& v) {
  // Embedded and closing NULs are converted along with the text, so sizes shrink accordingly: "ab"
  // with its NUL is stored as 6 bytes and comes back as 3.
  if (!IsText(v.type)) return v.data;
  const std::string narrow = WideToAnsi(UnitsOf(v.data));
  return std::vector<BYTE>(narrow.begin(), narrow.end());
}

// Copies `data` by the rules of RegQueryValueEx (size query, ERROR_MORE_DATA).
LSTATUS CopyOut(std::span<const BYTE> data, LPBYTE out, LPDWORD size) {
  // With no size pointer nothing is copied and the call still succeeds, which serves callers that
  // want just the type. Callers reject a buffer without a size before they get here.
  if (!size) return ERROR_SUCCESS;
  const DWORD need = static_cast<DWORD>(data.size());
  // The needed size is reported and the buffer stays untouched. A null buffer skips this test, so
  // a size query ends in success with the size filled in.
  if (out && *size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (out && need) std::memcpy(out, data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// Copies a name by the rules of RegEnumKeyEx: *capacity counts the NUL.
template <class Char>
LSTATUS CopyName(std::basic_string_view<Char> name, Char* out, LPDWORD capacity) {
  if (!out || !capacity) return ERROR_INVALID_PARAMETER;
  // A name of 5 characters needs a capacity of 6. On ERROR_MORE_DATA the capacity is left as it
  // was; on success it becomes 5, without the NUL.
  if (*capacity <= name.size()) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), out);
  out[name.size()] = Char(0);
  *capacity = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// No write times are kept, so callers that ask for one get zero.
void ZeroTime(LPFILETIME ft) {
  if (ft) *ft = FILETIME{0, 0};
}

// Runs `f(state, ref, node)` under the state's lock for a live key.
template <class F>
LSTATUS WithKey(HKEY h, F f) {
  Ref ref;
  // The handle is resolved before locking. `ref` is declared ahead of the guard so that it is
  // destroyed after it, and the mutex cannot vanish while still locked.
  if (!Resolve(h, ref)) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(ref.state->mutex);
  TreeKey::Ptr node = ref.Node();
  // A key deleted through another handle still has its node here, held by the key object. `f` can
  // rely on a node that is present and not deleted, and must not call WithKey again, as the lock
  // is held.
  if (!node || node->deleted()) return ERROR_KEY_DELETED;
  return f(*ref.state, ref, node);
}

// Shared by the open and create functions. The result is set to null before anything can fail, so
// a caller never keeps a stale handle, and the disposition is written only on success.
LSTATUS OpenOrCreate(HKEY hKey, std::u16string_view subKey, REGSAM sam, bool create, PHKEY result,
                     LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return WithKey(hKey, [&](State& s, const Ref& ref, const TreeKey::Ptr& node) -> LSTATUS {
    const std::u16string path = ApplyView(ref, subKey, (sam & KEY_WOW64_32KEY) != 0);
    if (!TreeKey::IsValidPath(path)) return ERROR_BAD_PATHNAME;
    const bool readOnly = s.ReadOnly(ref.hive());
    const REGSAM rights = MapRights(sam, readOnly);
    // Comes before the lookup, so write rights on a read-only hive are refused whether or not the
    // key exists.
    if (readOnly && (rights & kWriteRights)) return ERROR_ACCESS_DENIED;
    TreeKey::Ptr target = node->OpenSubKey(path);
    bool created = false;
    if (!target) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      // Creating is a write of its own: it is refused on a read-only hive even when only KEY_READ
      // was asked for, and it needs KEY_CREATE_SUB_KEY on the parent handle, not on the new one.
      if (readOnly || !(ref.Access() & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      target = node->CreateSubKey(path, &created);
      if (!target) return ERROR_BAD_PATHNAME;
    }
    // `created` stays false when the key was found, so an existing key is reported as opened even
    // through a create function.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = reinterpret_cast<HKEY>(NewHandle(std::make_shared<RegKeyObject>(ref.state, target, ref.hive(), rights)));
    return ERROR_SUCCESS;
  });
}

// Serves the "W" and "A" queries. The pointer from FindValue belongs to the tree, so conversion
// and copying finish inside the lambda, before the lock is released.
LSTATUS QueryValue(HKEY hKey, std::u16string_view name, LPDWORD type, LPBYTE data, LPDWORD size, bool ansi) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, [&](State&, const Ref& ref, const TreeKey::Ptr& node) -> LSTATUS {
    if (!(ref.Access() & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const TreeValue* v = node->FindValue(name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    if (ansi) return CopyOut(AnsiData(*v), data, size);
    return CopyOut(v->data, data, size);
  });
}

LSTATUS SetValue(HKEY hKey, std::u16string_view name, DWORD type, std::span<const BYTE> data) {
  return WithKey(hKey, [&](State& s, const Ref& ref, const TreeKey::Ptr& node) -> LSTATUS {
    // Both tests are needed: the flag may have been set after the handle got its KEY_SET_VALUE.
    if (s.ReadOnly(ref.hive()) || !(ref.Access() & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return node->SetValue(name, type, data) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  });
}

LSTATUS DeleteKey(HKEY hKey, std::u16string_view subKey) {
  // An empty path is refused so that a key cannot be asked to delete itself.
  if (subKey.empty()) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, [&](State& s, const Ref& ref, const TreeKey::Ptr& node) -> LSTATUS {
    if (!TreeKey::IsValidPath(subKey)) return ERROR_BAD_PATHNAME;
    if (s.ReadOnly(ref.hive())) return ERROR_ACCESS_DENIED;
    return static_cast<LSTATUS>(node->DeleteSubKey(subKey, false));
  });
}

// The hive's flag and the handle's rights are checked before the lookup, so a caller without
// rights gets ERROR_ACCESS_DENIED whether or not the value exists.
LSTATUS DeleteValue(HKEY hKey, std::u16string_view name) {
  return WithKey(hKey, [&](State& s, const Ref& ref, const TreeKey::Ptr& node) -> LSTATUS {
    if (s.ReadOnly(ref.hive()) || !(ref.Access() & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return node->DeleteValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// ---------------------------------------------------------------------------
// RegGetValueW helpers.

DWORD TypeFlag(DWORD type) {
  switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    // A type with no flag of its own gives 0, which RegGetValueW lets through only when the caller
    // accepts every type.
    default: return 0;
  }
}

// Replaces the %NAME% of the variables the System knows.
std::u16string Expand(std::u16string_view text) {
  System& sys = System::Current();
  const std::u16string windows = sys.windowsDirectory();
  const std::u16string temp = [&] {
    std::u16string t = sys.tempPath();
    // Drops the closing backslash so that "%TEMP%\x" does not get two; "C:\Temp\" becomes
    // "C:\Temp". The length test keeps a bare "C:\" whole.
    if (t.size() > 3 && t.back() == u'\\') t.pop_back();
    return t;
  }();
  // SystemDrive is the first two characters of the Windows directory, so "C:\Windows" gives "C:".
  const std::pair<std::u16string_view, std::u16string> vars[] = {
      {u"SystemRoot", windows}, {u"windir", windows},   {u"SystemDrive", windows.substr(0, 2)},
      {u"TEMP", temp},          {u"TMP", temp},         {u"USERNAME", sys.userName()},
      {u"COMPUTERNAME", sys.computerName()},
  };
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find(u'%', i);
    if (open == std::u16string_view::npos) break;
    const size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    const std::u16string_view name = text.substr(open + 1, close - open - 1);
    const auto* hit = std::find_if(std::begin(vars), std::end(vars), [&](const auto& v) { return EqualsNoCase(v.first, name); });
    out += text.substr(i, open - i);
    if (hit != std::end(vars)) {
      out += hit->second;
      i = close + 1;
    } else {
      // Not a known variable: keep the first "%" and look again from the second.
      out += u'%';
      // The second "%" may open a real variable. In "%foo%TEMP%" the name "foo" is unknown, so "%"
      // is kept and the search resumes at "foo"; the next pair then encloses TEMP, and the result
      // is "%foo" followed by the temp path.
      i = open + 1;
    }
  }
  // Whatever follows the last usable pair is copied unchanged, including a lone "%" and the
  // terminator.
  out += text.substr(i);
  return out;
}

// Text with its terminator (two for REG_MULTI_SZ).
std::u16string Terminated(std::u16string s, bool multi) {
  // Adds only what is missing, so running it twice changes nothing. With `multi`, "a" and "a\0"
  // both become "a\0\0", and empty text becomes two NULs.
  if (s.empty() || s.back() != u'\0') s.push_back(u'\0');
  if (multi && (s.size() < 2 || s[s.size() - 2] != u'\0')) s.push_back(u'\0');
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry: direct access.

namespace {

// Takes predefined keys only; for an opened handle it gives null and the Registry methods report
// failure. The caller holds the state's lock.
TreeKey::Ptr DirectRoot(System& sys, State& s, HKEY root) {
  const Predefined p = PredefinedOf(root);
  if (p == Predefined::None) return nullptr;
  return PredefinedNode(s, p, p == Predefined::CurrentUser ? UserKeyName(sys.userName()) : std::u16string());
}

}  // namespace

Registry::Registry(System& system) : system_(system), state_(std::make_shared<State>()) {}
Registry::~Registry() = default;

// Missing keys on the path are created. False means the root is not a predefined key, or the key
// or the value could not be made.
bool Registry::SetValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
                        std::span<const BYTE> data) {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  TreeKey::Ptr key = r ? r->CreateSubKey(path) : nullptr;
  return key && key->SetValue(name, type, data);
}

// The stored data includes the terminating NUL, as text written through the Win32 functions
// normally does.
bool Registry::SetString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text,
                         DWORD type) {
  std::u16string withNul(text);
  withNul.push_back(u'\0');
  return SetValue(root, path, name, type, BytesOf(withNul));
}

// Each string gets its own NUL and one more closes the list: {"a", "b"} is stored as "a\0b\0\0".
// An empty string inside the list would read as its end.
bool Registry::SetMultiString(HKEY root, std::u16string_view path, std::u16string_view name,
                              const std::vector<std::u16string>& strings) {
  std::u16string all;
  for (const auto& s : strings) {
    all += s;
    all.push_back(u'\0');
  }
  all.push_back(u'\0');
  return SetValue(root, path, name, REG_MULTI_SZ, BytesOf(all));
}

bool Registry::SetDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value) {
  BYTE b[4];
  // Writes the lowest byte first whatever the machine's order: 0x12345678 is stored as 78 56 34
  // 12.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  return SetValue(root, path, name, REG_DWORD, b);
}

bool Registry::SetQword(HKEY root, std::u16string_view path, std::u16string_view name, uint64_t value) {
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  return SetValue(root, path, name, REG_QWORD, b);
}

bool Registry::CreateKey(HKEY root, std::u16string_view path) {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  return r && r->CreateSubKey(path) != nullptr;
}

// Passes true to DeleteSubKey, as SHDeleteKeyW does, where RegDeleteKeyW passes false.
DWORD Registry::DeleteKey(HKEY root, std::u16string_view path) {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  if (!r) return ERROR_INVALID_HANDLE;
  if (!TreeKey::IsValidPath(path)) return ERROR_BAD_PATHNAME;
  return r->DeleteSubKey(path, true);
}

// Returns a copy, because the tree's own value may change or go once the lock is released.
std::optional<TreeValue> Registry::GetValue(HKEY root, std::u16string_view path, std::u16string_view name) const {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  TreeKey::Ptr key = r ? r->OpenSubKey(path) : nullptr;
  const TreeValue* v = key ? key->FindValue(name) : nullptr;
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::u16string> Registry::GetString(HKEY root, std::u16string_view path,
                                                  std::u16string_view name) const {
  auto v = GetValue(root, path, name);
  if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
  std::u16string s = UnitsOf(v->data);
  // The text ends at the first NUL, so the terminator is not part of the result. Text stored
  // without one is returned whole, and variables in REG_EXPAND_SZ are not replaced.
  if (const size_t nul = s.find(u'\0'); nul != std::u16string::npos) s.resize(nul);
  return s;
}

std::optional<DWORD> Registry::GetDword(HKEY root, std::u16string_view path, std::u16string_view name) const {
  auto v = GetValue(root, path, name);
  // Four bytes of REG_BINARY are accepted as well. The bytes are read lowest first, so 01 02 00 00
  // gives 513.
  if (!v || (v->type != REG_DWORD && v->type != REG_BINARY) || v->data.size() != 4) return std::nullopt;
  DWORD d = 0;
  for (int i = 0; i < 4; ++i) d |= static_cast<DWORD>(v->data[i]) << (8 * i);
  return d;
}

bool Registry::KeyExists(HKEY root, std::u16string_view path) const {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  return r && r->OpenSubKey(path) != nullptr;
}

// Uses the same order as RegEnumKeyExW, so the position of a name here is its index there. A
// missing key gives an empty list, like a key without subkeys.
std::vector<std::u16string> Registry::SubKeyNames(HKEY root, std::u16string_view path) const {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  TreeKey::Ptr key = r ? r->OpenSubKey(path) : nullptr;
  std::vector<std::u16string> names;
  if (key)
    for (const auto& k : SortedSubKeys(*key)) names.push_back(k->name());
  return names;
}

// Values come in the tree's own order, unsorted, which is also the index order of RegEnumValueW.
std::vector<std::u16string> Registry::ValueNames(HKEY root, std::u16string_view path) const {
  std::lock_guard<std::mutex> g(state_->mutex);
  TreeKey::Ptr r = DirectRoot(system_, *state_, root);
  TreeKey::Ptr key = r ? r->OpenSubKey(path) : nullptr;
  std::vector<std::u16string> names;
  if (key)
    for (size_t i = 0; i < key->ValueCount(); ++i) names.push_back(key->ValueAt(i).name);
  return names;
}

// The flag covers the whole hive: HKEY_CURRENT_USER locks everything below HKEY_USERS, and
// HKEY_CLASSES_ROOT locks all of the machine tree. A handle that is not predefined is ignored.
void Registry::SetReadOnly(HKEY root, bool readOnly) {
  const Predefined p = PredefinedOf(root);
  if (p == Predefined::None) return;
  std::lock_guard<std::mutex> g(state_->mutex);
  (HiveOf(p) == Hive::Machine ? state_->machineReadOnly : state_->usersReadOnly) = readOnly;
}

void Registry::Clear() {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->machine.root().Clear();
  state_->users.root().Clear();
}

// ---------------------------------------------------------------------------
// Persistence.

namespace {

constexpr std::string_view kHeader = "kp-registry 1";
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueName = 16383;
// 16 MiB for one value, which is 33554432 hex digits in the text. This limit and the ones around
// it are applied by the reader; the writer does not check them.
constexpr size_t kMaxData = 16u << 20;
constexpr std::uintmax_t kMaxFile = 256u << 20;

void AppendQuoted(std::string& out, std::u16string_view s) {
  out += '"';
  for (char16_t c : s) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  out += '"';
}

void AppendHex(std::string& out, std::span<const BYTE> data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Empty data needs a visible mark, since Tokenize refuses an empty token.
  if (data.empty()) {
    out += '-';
    return;
  }
  for (BYTE b : data) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

// Every key of a hive, parents first, without recursion (a tree made through
// the API may be deeper than the reader accepts, but must not break the
// writer).
void WriteHive(std::string& out, const char* name, const TreeKey& root) {
  out += "hive ";
  out += name;
  out += '\n';
  struct Frame {
    const TreeKey* key;
    size_t depth;
  };
  // The raw pointers and name views stay valid because the tree owns the nodes and SaveText holds
  // the lock for the whole walk. The root has depth 0 and is written as a bare "key" line.
  std::vector<Frame> stack{{&root, 0}};
  std::vector<std::u16string_view> path;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    // Cuts the path back to the level of this key before its name goes in. After A\B\C, a key D of
    // depth 1 shrinks the path to one entry and overwrites it, giving just D.
    path.resize(f.depth);
    if (f.depth) path.back() = f.key->name();
    out += "key";
    for (auto p : path) {
      out += ' ';
      AppendQuoted(out, p);
    }
    out += '\n';
    for (size_t i = 0; i < f.key->ValueCount(); ++i) {
      const TreeValue& v = f.key->ValueAt(i);
      out += "value ";
      AppendQuoted(out, v.name);
      out += ' ';
      out += std::to_string(v.type);
      out += ' ';
      AppendHex(out, v.data);
      out += '\n';
    }
    // Children pushed last-first so they come out in creation order; when one
    // is taken, `path` holds the names of its ancestors (pre-order).
    for (size_t i = f.key->SubKeyCount(); i-- > 0;) stack.push_back({f.key->SubKeyAt(i).get(), f.depth + 1});
  }
}

// For a quoted token `text` holds the decoded name. Otherwise `bare` is a view into the line and
// is valid only as long as the line's text.
struct Token {
  bool quoted;
  std::string_view bare;
  std::u16string text;
};

// The writer produces lower-case digits; upper case is accepted for files edited by hand.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a line into tokens separated by single spaces; false with `why`.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& why) {
  size_t i = 0;
  // An empty line would give success with no tokens, so the caller has to skip such lines before
  // it reads the first token.
  while (i < line.size()) {
    Token t{false, {}, {}};
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size()) return why = "unterminated quoted name", false;
        const char c = line[i++];
        if (c == '"') break;
        if (c == '\\') {
          if (i >= line.size()) return why = "unterminated escape", false;
          const char e = line[i++];
          if (e == '"' || e == '\\') {
            t.text += static_cast<char16_t>(e);
          } else if (e == 'u') {
            if (line.size() - i < 4) return why = "short \\u escape", false;
            unsigned v = 0;
            for (int k = 0; k < 4; ++k) {
              const int d = HexDigit(line[i++]);
              if (d < 0) return why = "bad hex digit in \\u escape", false;
              v = v * 16 + static_cast<unsigned>(d);
            }
            t.text += static_cast<char16_t>(v);
          } else {
            return why = "unknown escape", false;
          }
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
          return why = "character outside printable ASCII in a quoted name", false;
        } else {
          t.text += static_cast<char16_t>(c);
        }
      }
    } else {
      const size_t end = line.find(' ', i);
      t.bare = line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      // A quoted empty name is a valid token, as the unnamed value needs it; only an unquoted
      // token must have at least one character.
      if (t.bare.empty()) return why = "empty token (two spaces?)", false;
      i += t.bare.size();
    }
    tokens.push_back(std::move(t));
    if (i == line.size()) break;
    if (line[i] != ' ') return why = "no space after a token", false;
    // The space has to be followed by another token. Trailing spaces are reported as errors, not
    // ignored.
    if (++i == line.size()) return why = "space at the end of the line", false;
  }
  return true;
}

bool ParseDecimal(std::string_view s, DWORD& out) {
  // Ten digits cannot overflow the 64-bit sum, so the range check can wait until the end:
  // 4294967295 passes and 4294967296 is refused.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  out = static_cast<DWORD>(v);
  return true;
}

bool ParseHex(std::string_view s, std::vector<BYTE>& out) {
  out.clear();
  if (s == "-") return true;
  // The length is checked before anything is reserved, which bounds the memory one value can ask
  // for.
  if (s.empty() || s.size() % 2 || s.size() / 2 > kMaxData) return false;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

// Parses the whole text into `machine` and `users`.
bool ParseHives(std::string_view text, ValueTree& machine, ValueTree& users, std::string& error) {
  size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  bool seenHeader = false, seenEnd = false, seenMachine = false, seenUsers = false;
  ValueTree* hive = nullptr;
  TreeKey::Ptr key;
  std::set<std::u16string> keysSeen;  // upper-cased paths of the current hive
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    const bool lastLine = nl == std::string_view::npos;
    // The last line may lack its line feed. With one, `pos` reaches the end of the text and no
    // extra empty line is seen.
    if (lastLine) nl = text.size();
    const std::string_view line = text.substr(pos, nl - pos);
    pos = lastLine ? text.size() : nl + 1;
    ++lineNo;
    // Stands ahead of the skipping of blank and comment lines, so even those are refused after
    // "end".
    if (seenEnd) return fail("text after \"end\"");
    if (!seenHeader) {
      if (line != kHeader) return fail("not a registry file (expected \"kp-registry 1\")");
      seenHeader = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    std::vector<Token> tokens;
    std::string why;
    if (!Tokenize(line, tokens, why)) return fail(why);
    if (tokens.front().quoted) return fail("a line must start with a statement");
    const std::string_view word = tokens.front().bare;
    if (word == "end") {
      if (tokens.size() != 1) return fail("\"end\" takes nothing");
      seenEnd = true;
    } else if (word == "hive") {
      if (tokens.size() != 2 || tokens[1].quoted) return fail("expected \"hive HKLM\" or \"hive HKU\"");
      // For an unknown name this picks the users flag, which does no harm because the next check
      // returns before the flag is read or set.
      bool& seen = tokens[1].bare == "HKLM" ? seenMachine : seenUsers;
      if (tokens[1].bare != "HKLM" && tokens[1].bare != "HKU") return fail("unknown hive");
      if (seen) return fail("hive given twice");
      seen = true;
      hive = tokens[1].bare == "HKLM" ? &machine : &users;
      // A value directly after a "hive" line must not land in the last key of the previous hive.
      // The seen paths are cleared too, since both hives may hold the same path.
      key = nullptr;
      keysSeen.clear();
    } else if (word == "key") {
      if (!hive) return fail("key outside a hive");
      if (tokens.size() - 1 > kMaxDepth) return fail("key path deeper than 512 keys");
      std::u16string path;
      for (size_t i = 1; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (!t.quoted) return fail("key names must be quoted");
        // The names are joined with backslashes below, so a name containing one would silently
        // turn into two keys.
        if (t.text.empty() || t.text.size() > 255 || t.text.find(u'\\') != std::u16string::npos)
          return fail("invalid key name");
        if (i > 1) path += u'\\';
        path += t.text;
      }
      // The path is compared upper-cased, so "Foo" and "FOO" count as the same key. Only paths
      // with their own line are recorded; a parent created on the way to a deeper key may still
      // get its line later.
      if (!keysSeen.insert(UpcaseText(path)).second) return fail("key given twice");
      key = hive->root().CreateSubKey(path);
      if (!key) return fail("invalid key path");
    } else if (word == "value") {
      if (!key) return fail("value outside a key");
      if (tokens.size() != 4 || !tokens[1].quoted || tokens[2].quoted || tokens[3].quoted)
        return fail("expected value \"name\" TYPE DATA");
      if (tokens[1].text.size() > kMaxValueName) return fail("value name too long");
      DWORD type = 0;
      if (!ParseDecimal(tokens[2].bare, type)) return fail("bad value type");
      std::vector<BYTE> data;
      if (!ParseHex(tokens[3].bare, data)) return fail("bad value data");
      // A repeated value name is an error, where SetValue alone would leave the outcome to the
      // tree.
      if (key->FindValue(tokens[1].text)) return fail("value given twice");
      key->SetValue(tokens[1].text, type, data);
    } else {
      return fail("unknown statement");
    }
  }
  if (!seenHeader) return fail("empty file");
  // The "end" line is how a file cut off at a line boundary is told from a complete one.
  if (!seenEnd) return fail("missing \"end\"");
  return true;
}

// Makes `dst` a copy of `src` (dst is empty), without recursion.
void CopyInto(TreeKey& dst, const TreeKey& src) {
  std::vector<std::pair<TreeKey*, const TreeKey*>> stack{{&dst, &src}};
  while (!stack.empty()) {
    auto [d, s] = stack.back();
    stack.pop_back();
    for (size_t i = 0; i < s->ValueCount(); ++i) d->SetValue(s->ValueAt(i).name, s->ValueAt(i).type, s->ValueAt(i).data);
    for (size_t i = 0; i < s->SubKeyCount(); ++i) {
      TreeKey::Ptr child = s->SubKeyAt(i);
      // Children are created in source order while their parent is handled, so creation order is
      // kept although the stack then visits them last-first. The nodes are new ones; the two trees
      // share nothing.
      TreeKey::Ptr made = d->CreateSubKey(child->name());
      stack.emplace_back(made.get(), child.get());
    }
  }
}

}  // namespace

std::string Registry::SaveText() const {
  std::string out(kHeader);
  out += '\n';
  // One lock spans both hives, so the text shows them at a single moment.
  std::lock_guard<std::mutex> g(state_->mutex);
  WriteHive(out, "HKLM", state_->machine.root());
  WriteHive(out, "HKU", state_->users.root());
  out += "end\n";
  return out;
}

bool Registry::LoadText(std::string_view text, std::string* error) {
  // Parsing fills local trees without the lock. A bad text leaves the live registry as it was, and
  // other threads wait only for the copying.
  ValueTree machine, users;
  std::string why;
  if (!ParseHives(text, machine, users, why)) {
    if (error) *error = why;
    return false;
  }
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->machine.root().Clear();
  state_->users.root().Clear();
  CopyInto(state_->machine.root(), machine.root());
  CopyInto(state_->users.root(), users.root());
  return true;
}

std::filesystem::path Registry::DefaultFile() const { return system_.root() / "registry.kpreg"; }

bool Registry::Save(const std::filesystem::path& file, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return false;
  };
  std::error_code ec;
  // With a bare file name there is no folder to make, and `ec` stays clear for the test that
  // follows.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail("cannot create the folder: " + ec.message());
  const std::string text = SaveText();
  std::filesystem::path temp = file;
  // The temporary file lies next to the target so that the rename stays within one file system,
  // and the process id keeps two processes that save at once from writing the same file.
  temp += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered output may fail only when it is flushed, so the stream is tested after this and not
    // directly after write().
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return fail("write failed");
    }
  }
  // Runs after the block has closed the stream. The old file remains in place until the rename
  // replaces it, so a failed save does not damage it.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // A second error code is used for the clean-up so that the message below still tells why the
    // rename failed.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return fail("cannot replace the file: " + ec.message());
  }
  return true;
}

bool Registry::Load(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return false;
  };
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot read: " + ec.message());
  // Checked before the buffer is allocated, since the size of the file decides how much memory is
  // taken.
  if (size > kMaxFile) return fail("larger than 256 MiB");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot open");
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that shrank after its size was read is refused here instead of being parsed with zero
  // bytes at its end.
  if (static_cast<size_t>(in.gcount()) != text.size()) return fail("short read");
  std::string why;
  if (!LoadText(text, &why)) return fail(why);
  return true;
}

}  // namespace compat

// ---------------------------------------------------------------------------
// The Win32 functions.

using compat::Ref;

extern "C" {

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return compat::OpenOrCreate(hKey, compat::View(lpSubKey), samDesired, false, phkResult, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return compat::OpenOrCreate(hKey, compat::FromAnsi(lpSubKey), samDesired, false, phkResult, nullptr);
}

// Unlike RegCreateKeyW, a null subkey is an error here, and the result is cleared on that path as
// well. The class, options and security attributes are accepted but have no effect.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!lpSubKey) {
    if (phkResult) *phkResult = nullptr;
    return ERROR_INVALID_PARAMETER;
  }
  return compat::OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return compat::QueryValue(hKey, compat::View(lpValueName), lpType, lpData, lpcbData, false);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return compat::QueryValue(hKey, compat::FromAnsi(lpValueName), lpType, lpData, lpcbData, true);
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  // A null pointer with size 0 is allowed and stores an empty value.
  return compat::SetValue(hKey, compat::View(lpValueName), dwType, std::span<const BYTE>(lpData, lpData ? cbData : 0));
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  const std::u16string name = compat::FromAnsi(lpValueName);
  // Only text is converted. The whole byte count is handed to AnsiToWide, so NULs inside a
  // REG_MULTI_SZ do not end it early.
  if (!compat::IsText(dwType) || !cbData)
    return compat::SetValue(hKey, name, dwType, std::span<const BYTE>(lpData, lpData ? cbData : 0));
  const std::u16string wide =
      compat::AnsiToWide(std::string_view(reinterpret_cast<const char*>(lpData), cbData));
  return compat::SetValue(hKey, name, dwType, compat::BytesOf(wide));
}

LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                     LPDWORD pcbData) {
  const DWORD rt = dwFlags & RRF_RT_ANY;
  // Saved now because CopyOut overwrites *pcbData with the needed size; zeroing that many bytes on
  // failure would run past a buffer that was too small.
  const DWORD capacity = pcbData ? *pcbData : 0;
  auto fail = [&](LSTATUS e) {
    if ((dwFlags & RRF_ZEROONFAILURE) && pvData && capacity) std::memset(pvData, 0, capacity);
    return e;
  };
  if (!rt || (pvData && !pcbData)) return fail(ERROR_INVALID_PARAMETER);
  const bool expand = !(dwFlags & RRF_NOEXPAND);
  // Expanding turns the value into REG_SZ, which a caller accepting only REG_EXPAND_SZ would then
  // never match.
  if (expand && rt == RRF_RT_REG_EXPAND_SZ) return fail(ERROR_INVALID_PARAMETER);

  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  const LSTATUS found = compat::WithKey(hkey, [&](compat::Registry::State&, const Ref& ref,
                                                  const compat::TreeKey::Ptr& node) -> LSTATUS {
    compat::TreeKey::Ptr key = node;
    if (lpSubKey && *lpSubKey) {
      const std::u16string path = compat::ApplyView(ref, lpSubKey, (dwFlags & RRF_SUBKEY_WOW6432KEY) != 0);
      if (!compat::TreeKey::IsValidPath(path)) return ERROR_BAD_PATHNAME;
      key = node->OpenSubKey(path);
      if (!key) return ERROR_FILE_NOT_FOUND;
    } else if (!(ref.Access() & KEY_QUERY_VALUE)) {
      return ERROR_ACCESS_DENIED;
    }
    const compat::TreeValue* v = key->FindValue(compat::View(lpValue));
    if (!v) return ERROR_FILE_NOT_FOUND;
    type = v->type;
    // The data is copied so that expansion, which asks the System for names and folders, runs
    // after the lock is released.
    data = v->data;
    return ERROR_SUCCESS;
  });
  if (found != ERROR_SUCCESS) return fail(found);

  if (compat::IsText(type)) {
    std::u16string text = compat::UnitsOf(data);
    if (type == REG_EXPAND_SZ && expand) {
      text = compat::Expand(compat::Terminated(std::move(text), false));
      type = REG_SZ;
    }
    // Text stored without its terminator gains it here: "ab" as 4 bytes comes back as 6, and an
    // empty REG_SZ as 2. The size reported to the caller includes this addition.
    data = compat::BytesOf(compat::Terminated(std::move(text), type == REG_MULTI_SZ));
  }
  // Binary data passes for a DWORD or QWORD request only at the exact size of 4 or 8 bytes. The
  // type tested is the one after expansion, so an expanded string is matched as REG_SZ.
  if (type == REG_BINARY && (rt == RRF_RT_DWORD || rt == RRF_RT_QWORD)) {
    if (data.size() != (rt == RRF_RT_DWORD ? 4u : 8u)) return fail(ERROR_DATATYPE_MISMATCH);
  } else if (!(compat::TypeFlag(type) & rt) && rt != RRF_RT_ANY) {
    return fail(ERROR_UNSUPPORTED_TYPE);
  }
  if (pdwType) *pdwType = type;
  const LSTATUS r = compat::CopyOut(data, static_cast<LPBYTE>(pvData), pcbData);
  // ERROR_MORE_DATA also goes through fail(), so RRF_ZEROONFAILURE clears the buffer while
  // *pcbData keeps the size that is needed.
  return r == ERROR_SUCCESS ? r : fail(r);
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  return compat::WithKey(hKey, [&](compat::Registry::State&, const Ref& ref,
                                   const compat::TreeKey::Ptr& node) -> LSTATUS {
    if (!(ref.Access() & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    // The sorted list is rebuilt for each index, so a full enumeration sorts once per call. A
    // caller that deletes keys while counting upwards will skip some.
    const auto keys = compat::SortedSubKeys(*node);
    if (dwIndex >= keys.size()) return ERROR_NO_MORE_ITEMS;
    const LSTATUS r = compat::CopyName<char16_t>(keys[dwIndex]->name(), lpName, lpcchName);
    if (r != ERROR_SUCCESS) return r;
    // Keys carry no class, so an empty one is returned. This happens after the name was copied; a
    // name buffer that is too small leaves the class outputs untouched.
    if (lpClass && lpcchClass && *lpcchClass) *lpClass = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    compat::ZeroTime(lpftLastWriteTime);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                      LPDWORD lpcchClass, LPFILETIME lpftLastWriteTime) {
  return compat::WithKey(hKey, [&](compat::Registry::State&, const Ref& ref,
                                   const compat::TreeKey::Ptr& node) -> LSTATUS {
    if (!(ref.Access() & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    const auto keys = compat::SortedSubKeys(*node);
    if (dwIndex >= keys.size()) return ERROR_NO_MORE_ITEMS;
    // The capacity is compared with the length of the converted name, which in a multibyte code
    // page can differ from the number of UTF-16 units.
    const std::string name = compat::WideToAnsi(keys[dwIndex]->name());
    const LSTATUS r = compat::CopyName<char>(name, lpName, lpcchName);
    if (r != ERROR_SUCCESS) return r;
    if (lpClass && lpcchClass && *lpcchClass) *lpClass = '\0';
    if (lpcchClass) *lpcchClass = 0;
    compat::ZeroTime(lpftLastWriteTime);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return compat::WithKey(hKey, [&](compat::Registry::State&, const Ref& ref,
                                   const compat::TreeKey::Ptr& node) -> LSTATUS {
    if (!(ref.Access() & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (dwIndex >= node->ValueCount()) return ERROR_NO_MORE_ITEMS;
    const compat::TreeValue& v = node->ValueAt(dwIndex);
    // The name is copied first. If the data buffer then proves too small, *lpcchValueName already
    // holds the name's length, and the caller has to restore the capacity before trying again.
    const LSTATUS r = compat::CopyName<char16_t>(v.name, lpValueName, lpcchValueName);
    if (r != ERROR_SUCCESS) return r;
    if (lpType) *lpType = v.type;
    return compat::CopyOut(v.data, lpData, lpcbData);
  });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         LPFILETIME lpftLastWriteTime) {
  return compat::WithKey(hKey, [&](compat::Registry::State&, const Ref& ref,
                                   const compat::TreeKey::Ptr& node) -> LSTATUS {
    if (!(ref.Access() & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    size_t maxKey = 0, maxName = 0, maxData = 0;
    // Name lengths are in UTF-16 units without the NUL, while data sizes are in bytes. With
    // subkeys of 3 and 5 characters the answer is 5, and CopyName then needs a capacity of 6.
    for (size_t i = 0; i < node->SubKeyCount(); ++i) maxKey = std::max(maxKey, node->SubKeyAt(i)->name().size());
    for (size_t i = 0; i < node->ValueCount(); ++i) {
      maxName = std::max(maxName, node->ValueAt(i).name.size());
      maxData = std::max(maxData, node->ValueAt(i).data.size());
    }
    if (lpClass && lpcchClass && *lpcchClass) *lpClass = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(node->SubKeyCount());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(maxKey);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(node->ValueCount());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    compat::ZeroTime(lpftLastWriteTime);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) { return compat::DeleteKey(hKey, compat::View(lpSubKey)); }

LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey) {
  // Refusing an empty path keeps the key behind the handle itself from being named as the one to
  // delete.
  if (!pszSubKey || !*pszSubKey) return ERROR_INVALID_PARAMETER;
  return compat::WithKey(hKey, [&](compat::Registry::State& s, const Ref& ref,
                                   const compat::TreeKey::Ptr& node) -> LSTATUS {
    if (s.ReadOnly(ref.hive())) return ERROR_ACCESS_DENIED;
    if (!compat::TreeKey::IsValidPath(pszSubKey)) return ERROR_BAD_PATHNAME;
    return static_cast<LSTATUS>(node->DeleteSubKey(pszSubKey, true));
  });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return compat::DeleteValue(hKey, compat::View(lpValueName));
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // MAXIMUM_ALLOWED becomes KEY_READ on a read-only hive, so old callers that name no rights can
  // still open keys there.
  return compat::OpenOrCreate(hKey, compat::View(lpSubKey), MAXIMUM_ALLOWED, false, phkResult, nullptr);
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return compat::OpenOrCreate(hKey, compat::View(lpSubKey), MAXIMUM_ALLOWED, true, phkResult, nullptr);
}

LSTATUS RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  const std::u16string_view text(lpData);
  std::vector<BYTE> data = compat::BytesOf(text);
  // The two zero bytes are one UTF-16 NUL. The length comes from the string itself, and the
  // caller's size argument is ignored.
  data.push_back(0);
  data.push_back(0);
  // The text goes into the unnamed value, of the key itself or of the subkey, which is created
  // when missing.
  if (!lpSubKey || !*lpSubKey) return compat::SetValue(hKey, u"", REG_SZ, data);
  HKEY key = nullptr;
  const LSTATUS created = compat::OpenOrCreate(hKey, lpSubKey, KEY_SET_VALUE, true, &key, nullptr);
  if (created != ERROR_SUCCESS) return created;
  const LSTATUS result = compat::SetValue(key, u"", REG_SZ, data);
  RegCloseKey(key);
  return result;
}

LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  if (!lpName) return ERROR_INVALID_PARAMETER;
  // The function takes the capacity by value, so the copied length ends up in this local and the
  // caller finds the end of the name by its NUL.
  DWORD capacity = cchName;
  return RegEnumKeyExW(hKey, dwIndex, lpName, &capacity, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Predefined keys have no entry in the handle table, so closing one does nothing and succeeds.
  if (compat::PredefinedOf(hKey) != compat::Predefined::None) return ERROR_SUCCESS;
  const HANDLE h = reinterpret_cast<HANDLE>(hKey);
  // The type is checked first so that a handle of another kind is not removed by mistake. When two
  // threads close the same key, the one whose RemoveHandle fails gets ERROR_INVALID_HANDLE.
  if (!compat::HandleAs<compat::RegKeyObject>(h) || !compat::RemoveHandle(h)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

}  // extern "C"
