/*
 * Exercises a Win32-style registry through two doors onto the same hives: the Reg* functions,
 * which work on handles, and the Registry object of the current system, which takes a root and a
 * path. Each test first builds a TestSystem, which supplies empty hives, a user name and a code
 * page, and then usually writes through one door and checks through the other. Key objects are
 * declared after the TestSystem, so their handles close before the system goes away. The
 * RegistryFileTest cases cover the text format: what is saved, what a load accepts, and that a
 * refused load leaves the hives as they were.
 */
#include "compat/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/testing/registry.h"
#include "compat/testing/test_system.h"

namespace {

using compat::testing::TestSystem;

// Closes a key at the end of a scope.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY k) : k_(k) {}
  ~Key() {
    // A Key whose open failed still holds null and closes nothing. The result is ignored, so a
    // handle to a key that was deleted meanwhile can be dropped here as well.
    if (k_) RegCloseKey(k_);
  }
  // Two copies would both close the same handle, and the second close would hit a handle that is
  // already gone.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Gives the API the slot to write into. A handle already held is not closed first, so a Key is
  // passed again only after calls that left it null.
  HKEY* out() { return &k_; }
  operator HKEY() const { return k_; }

 private:
  HKEY k_ = nullptr;
};

// Turns a byte count into UTF-16 units, dropping an odd last byte: 6 bytes give 3 units. NULs in
// the data are kept, so callers can compare terminators too. The copy goes through memcpy because
// a BYTE buffer need not be aligned for char16_t.
std::u16string Wide(const BYTE* data, DWORD size) {
  std::u16string s(size / 2, u'\0');
  std::memcpy(s.data(), data, s.size() * 2);
  return s;
}

const BYTE* Raw(const char16_t* s) { return reinterpret_cast<const BYTE*>(s); }
// Size in bytes, terminator included, as REG_SZ data is normally written: "hello" gives (5 + 1) *
// 2 = 12.
DWORD SizeWithNul(const char16_t* s) { return static_cast<DWORD>((std::char_traits<char16_t>::length(s) + 1) * 2); }

// Writes text with its NUL. A null name is passed on as it is and addresses the default value.
LSTATUS SetSz(HKEY k, const char16_t* name, const char16_t* text) {
  return RegSetValueExW(k, name, 0, REG_SZ, Raw(text), SizeWithNul(text));
}

// Collects the sub key names by raising the index until ERROR_NO_MORE_ITEMS. The failure check is
// an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::vector<std::u16string> EnumKeys(HKEY k) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    char16_t name[256];
    // Set anew in every round: the call reads it as the capacity and overwrites it with the length
    // of the name.
    DWORD n = 256;
    const LSTATUS r = RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(r, ERROR_SUCCESS);
    // Without this break an error such as ERROR_KEY_DELETED would repeat for every index and the
    // loop would not end.
    if (r != ERROR_SUCCESS) break;
    // On return n leaves out the NUL, so it is the exact length.
    names.emplace_back(name, n);
  }
  return names;
}

TEST(RegistryTest, CreateReportsDispositionAndOpenIgnoresCase) {
  TestSystem sys;
  Key a, b, c;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vendor\\Driver", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            a.out(), &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  // Differs from the first path in case and by a trailing backslash, and must still reach the same
  // key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\vendor\\DRIVER\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            b.out(), &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  ASSERT_EQ(SetSz(a, u"Name", u"one"), ERROR_SUCCESS);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\VENDOR\\driver", 0, KEY_READ, c.out()), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(c, u"NAME", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // "one" with its NUL is 4 units, 8 bytes. The value was written through handle a and is read
  // through c, so both reach one key.
  EXPECT_EQ(size, 8u);
  // The key keeps the spelling of its creation.
  EXPECT_EQ(sys->registry().SubKeyNames(HKEY_CURRENT_USER, u"software"), std::vector<std::u16string>{u"Vendor"});

  // Starts as a non-null value so that the check below proves a failed open writes null to the
  // output.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
}

// Covers arguments that are refused before any key is touched, and handles that are unknown, of
// the wrong kind or already closed.
TEST(RegistryTest, BadArgumentsAndPaths) {
  TestSystem sys;
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_INVALID_PARAMETER);
  // A leading, a doubled and a lone backslash each leave an empty path component. A single
  // trailing one is accepted, as the test above shows.
  for (const char16_t* bad : {u"\\Leading", u"a\\\\b", u"\\"}) {
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_BAD_PATHNAME)
        << compat::Utf16ToUtf8(bad);
    EXPECT_EQ(k, nullptr);
  }
  // One component of 256 characters is refused. The 256-unit buffer in EnumKeys relies on this, as
  // it has room for 255 characters and the NUL.
  const std::u16string longName(256, u'x');
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_BAD_PATHNAME);

  const HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7777));
  DWORD size = 0;
  // The handle is checked before the value name is looked up, otherwise this would be
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegQueryValueExW(bogus, u"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  // Closing a predefined key reports success and has no effect on it: the create further down
  // still goes through HKEY_LOCAL_MACHINE.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

  // A file handle is no key.
  HANDLE file = compat::NewHandle(std::make_shared<compat::KernelObject>());
  // The handle is live, but the object behind it is not a key, so the key functions must look at
  // the kind of object and not just find an entry.
  EXPECT_EQ(RegSetValueExW(reinterpret_cast<HKEY>(file), u"v", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(file)), ERROR_INVALID_HANDLE);
  // RegCloseKey refused the handle, so it is still open and has to be released here.
  CloseHandle(file);

  Key once;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // The first close removed the handle. k is a raw HKEY in this test so that no destructor closes
  // it a further time.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

// Pins down how the type, data and size arguments of RegQueryValueExW act together, mostly through
// a table of stored values and buffer capacities.
TEST(RegistryTest, QueryValueBufferRules) {
  TestSystem sys;
  Key k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Q", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.out(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k, u"Text", u"hello"), ERROR_SUCCESS);  // 12 bytes with the NUL
  // A REG_SZ written without its terminator is kept and returned that way.
  ASSERT_EQ(RegSetValueExW(k, u"Bare", 0, REG_SZ, Raw(u"abc"), 6), ERROR_SUCCESS);
  // Null data is allowed when the size is 0 and stores a value with no bytes. The next call shows
  // that null with a size of 4 is refused.
  ASSERT_EQ(RegSetValueExW(k, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

  struct Case {
    const char16_t* name;
    // False passes a null buffer, which turns the call into a size query.
    bool withData;
    // Bytes announced in the size argument before the call, at most the 100 that buf holds.
    DWORD capacity;
    LSTATUS result;
    // What the size argument holds afterwards: the stored size on success and on ERROR_MORE_DATA,
    // or the untouched capacity when the value does not exist.
    DWORD sizeAfter;
  } cases[] = {
      {u"Text", false, 0, ERROR_SUCCESS, 12},    // size query
      {u"Text", true, 11, ERROR_MORE_DATA, 12},  // one byte short
      {u"Text", true, 12, ERROR_SUCCESS, 12},
      {u"Text", true, 100, ERROR_SUCCESS, 12},
      {u"Bare", true, 100, ERROR_SUCCESS, 6},
      {u"Empty", true, 100, ERROR_SUCCESS, 0},
      {u"Missing", true, 100, ERROR_FILE_NOT_FOUND, 100},
  };
  for (const auto& c : cases) {
    BYTE buf[100];
    // A known fill makes it visible whether a failing call wrote to the buffer.
    std::memset(buf, 0xAB, sizeof buf);
    // 99 is not a type stored here, so a type still at 99 means that the call did not write it.
    DWORD type = 99, size = c.capacity;
    EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, c.withData ? buf : nullptr, &size), c.result)
        << compat::Utf16ToUtf8(c.name) << " " << c.capacity;
    EXPECT_EQ(size, c.sizeAfter) << compat::Utf16ToUtf8(c.name) << " " << c.capacity;
    if (c.result == ERROR_FILE_NOT_FOUND) {
      EXPECT_EQ(type, 99u);
    }
    if (c.result == ERROR_MORE_DATA) {
      EXPECT_EQ(type, REG_SZ);  // the type is given even when the data does not fit
      EXPECT_EQ(buf[0], 0xAB);  // and nothing is copied
    }
  }
  BYTE buf[16];
  DWORD size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
  // The explicit count of 6 keeps the NUL in the expected string; built from the pointer alone it
  // would stop at "hello".
  EXPECT_EQ(Wide(buf, size), std::u16string(u"hello\0", 6));
  // The previous call replaced the capacity with the 12 bytes it returned, so the full capacity is
  // put back.
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(k, u"Bare", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(Wide(buf, size), u"abc");
  // A buffer without a size is refused because its capacity is unknown. With both pointers null
  // the call is a plain check that the value exists.
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

  // The default value: null and "" are the same name.
  ASSERT_EQ(SetSz(k, nullptr, u"dflt"), ERROR_SUCCESS);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(k, u"", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
  // "dflt" is 4 units and the NUL, so 10 bytes, written under a null name and read under "".
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(RegDeleteValueW(k, u""), ERROR_SUCCESS);
  // The delete through "" already took the value away, so the null name finds nothing.
  EXPECT_EQ(RegDeleteValueW(k, nullptr), ERROR_FILE_NOT_FOUND);
}

// The rights asked for at opening are kept with the handle and decide each later call. Two handles
// to one key, one for reading and one for writing, show which operation needs which.
TEST(RegistryTest, RightsOfTheHandle) {
  TestSystem sys;
  // Makes the missing keys R and R\Existing along the way, so the opens below have something to
  // find.
  sys->registry().SetDword(HKEY_LOCAL_MACHINE, u"R\\Existing", u"v", 7);
  Key read, write;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"R", 0, KEY_READ, read.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"R", 0, KEY_WRITE, write.out()), ERROR_SUCCESS);
  DWORD one = 1, size = 4;

  EXPECT_EQ(RegSetValueExW(read, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  // No value x exists yet, so this result also shows that rights are checked before the lookup.
  EXPECT_EQ(RegDeleteValueW(read, u"x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(write, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  // KEY_WRITE does not include reading: even a size query on the value just written through this
  // handle is denied.
  EXPECT_EQ(RegQueryValueExW(write, u"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExW(read, u"x", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  char16_t name[16];
  DWORD n = 16;
  // Listing sub keys is a read right too, so the write handle is refused where the read handle
  // succeeds.
  EXPECT_EQ(RegEnumKeyExW(write, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegEnumKeyExW(read, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  // Through a read handle an existing sub key opens, a new one is refused.
  Key existing, fresh;
  DWORD disp = 0;
  EXPECT_EQ(RegCreateKeyExW(read, u"existing", 0, nullptr, 0, KEY_READ, nullptr, existing.out(), &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(RegCreateKeyExW(read, u"New", 0, nullptr, 0, KEY_READ, nullptr, fresh.out(), &disp), ERROR_ACCESS_DENIED);
  // The refused create must not leave a key behind.
  EXPECT_FALSE(sys->registry().KeyExists(HKEY_LOCAL_MACHINE, u"R\\New"));

  // Generic rights map onto key rights.
  Key generic;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"R", 0, GENERIC_READ, generic.out()), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(generic, u"x", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // GENERIC_READ brings no right to set values, just like KEY_READ.
  EXPECT_EQ(RegSetValueExW(generic, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
}

// A read-only hive refuses changes whatever handle they come through: one opened earlier with full
// rights, one opened now, or the predefined key itself.
TEST(RegistryTest, ReadOnlyHiveRefusesEveryChange) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  reg.SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\V", u"s", u"x");
  Key before;
  // Opened while the hive could still be written, so the handle carries every right. Its later
  // refusals show that the hive's state is checked at each change and not just at opening.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\V", 0, KEY_ALL_ACCESS, before.out()), ERROR_SUCCESS);
  reg.SetReadOnly(HKEY_LOCAL_MACHINE, true);

  Key k, max;
  // Asking for write rights already fails at the open. k stays null through the refused calls
  // below, which is why one Key can serve them all.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\V", 0, KEY_ALL_ACCESS, k.out()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\W", 0, nullptr, 0, KEY_WRITE, nullptr, k.out(), nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_SZ, Raw(u"a"), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetSz(before, u"s", u"changed"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(before, u"s"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExW(before, u"sub", 0, nullptr, 0, KEY_READ, nullptr, k.out(), nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\V"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_ACCESS_DENIED);
  // None of the refused calls altered the stored value.
  EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\V", u"s"), u"x");

  // Reading still works, and MAXIMUM_ALLOWED gives a read handle.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\V", 0, MAXIMUM_ALLOWED, max.out()), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(max, u"s", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(SetSz(max, u"s", u"y"), ERROR_ACCESS_DENIED);
  // The user's hive is a separate one.
  EXPECT_EQ(SetSz(HKEY_CURRENT_USER, u"s", u"y"), ERROR_SUCCESS);

  reg.SetReadOnly(HKEY_LOCAL_MACHINE, false);
  // The old handle writes again without being reopened, so the read-only state had blocked it
  // without taking its rights away.
  EXPECT_EQ(SetSz(before, u"s", u"changed"), ERROR_SUCCESS);
}

// Sub keys are listed by their upper-cased names, values in the order they were first written. The
// rest of the test covers the name and data buffers of the two enumeration calls.
TEST(RegistryTest, SubKeysEnumerateSortedValuesInCreationOrder) {
  TestSystem sys;
  Key k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"E", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.out(), nullptr),
            ERROR_SUCCESS);
  // Created in an order that is not the sorted one, so the result cannot be right by accident.
  // "Alpha" and "ALPHA2" differ in case, and the shorter name goes first.
  for (const char16_t* name : {u"beta", u"_under", u"Alpha", u"gamma", u"ALPHA2", u"\u00e9t\u00e9", u"Zed"}) {
    Key sub;
    ASSERT_EQ(RegCreateKeyExW(k, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, sub.out(), nullptr), ERROR_SUCCESS);
  }
  // Upper-cased: "_" (0x5F) comes after "Z", U+00C9 after both.
  const std::vector<std::u16string> sorted = {u"Alpha", u"ALPHA2", u"beta", u"gamma", u"Zed", u"_under",
                                              u"\u00e9t\u00e9"};
  EXPECT_EQ(EnumKeys(k), sorted);
  // The direct access has to list the names in the same order as the handle functions.
  EXPECT_EQ(sys->registry().SubKeyNames(HKEY_LOCAL_MACHINE, u"E"), sorted);

  // A name buffer too small: ERROR_MORE_DATA, size unchanged.
  char16_t name[8];
  DWORD n = 5;  // "Alpha" needs 6 with the NUL
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(n, 5u);
  n = 6;
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The length counts the NUL on the way in but not on the way out: 6 goes in, 5 comes back.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::u16string(name), u"Alpha");

  for (const char16_t* v : {u"zz", u"aa", u"Mm"}) ASSERT_EQ(SetSz(k, v, v), ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k, u"AA", u"again"), ERROR_SUCCESS);  // rewriting keeps the place and the spelling
  std::vector<std::u16string> values;
  for (DWORD i = 0;; ++i) {
    char16_t vn[16];
    // Both lengths are input and output, so they start fresh for each value. With a null data
    // pointer the call returns just the size of the data.
    DWORD vlen = 16, type = 0, size = 0;
    const LSTATUS r = RegEnumValueW(k, i, vn, &vlen, nullptr, &type, nullptr, &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    values.emplace_back(vn, vlen);
  }
  // Three names although four writes were made: "AA" replaced the data of "aa" and added no entry.
  EXPECT_EQ(values, (std::vector<std::u16string>{u"zz", u"aa", u"Mm"}));
  BYTE data[4];
  DWORD vlen = 16, size = sizeof data;
  char16_t vn[16];
  // Index 1 is "aa", whose data no longer fits into 4 bytes. The needed size is reported, as
  // RegQueryValueExW does.
  EXPECT_EQ(RegEnumValueW(k, 1, vn, &vlen, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12u);  // "again" with its NUL
  // "zz" needs 3 units with its NUL, so 2 is one short. Here it is the name and not the data that
  // does not fit.
  vlen = 2;
  EXPECT_EQ(RegEnumValueW(k, 0, vn, &vlen, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

// The key gets two sub keys and two values of different lengths, so that each maximum has one
// clear source.
TEST(RegistryTest, QueryInfoKeyCountsAndMaxima) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  reg.CreateKey(HKEY_LOCAL_MACHINE, u"I\\short");
  reg.CreateKey(HKEY_LOCAL_MACHINE, u"I\\a longer name");
  reg.SetDword(HKEY_LOCAL_MACHINE, u"I", u"d", 1);
  reg.SetString(HKEY_LOCAL_MACHINE, u"I", u"the longest value name", u"0123456789");
  Key k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"I", 0, KEY_READ, k.out()), ERROR_SUCCESS);
  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  // Starts non-zero so that the zero expected below must have been written by the call.
  FILETIME ft{1, 1};
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxData,
                             nullptr, &ft),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  EXPECT_EQ(maxSub, 13u);  // "a longer name"
  EXPECT_EQ(values, 2u);
  // "the longest value name" has 22 characters, counted without a NUL.
  EXPECT_EQ(maxName, 22u);
  // Also 22, but in bytes and with the NUL: "0123456789" takes (10 + 1) * 2, more than the 4 bytes
  // of the DWORD.
  EXPECT_EQ(maxData, 22u);
  EXPECT_EQ(ft.dwLowDateTime, 0u);
}

// Deleting a key does not wait for its handles to be closed. They stay open, and each use of them
// reports ERROR_KEY_DELETED, even after a key of the same name exists again.
TEST(RegistryTest, DeletedKeyHandlesFail) {
  TestSystem sys;
  Key parent, child, grandchild;
  // One call makes all three levels. The handles to D and D\Child are opened afterwards.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"D\\Child\\Grand", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            grandchild.out(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"D\\Child", 0, KEY_ALL_ACCESS, child.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"D", 0, KEY_ALL_ACCESS, parent.out()), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_ACCESS_DENIED);  // it has a sub key
  EXPECT_EQ(RegDeleteKeyW(parent, u"Nothing"), ERROR_FILE_NOT_FOUND);
  // An empty name would mean the key behind the handle, and RegDeleteKeyW does not delete that
  // one.
  EXPECT_EQ(RegDeleteKeyW(parent, u""), ERROR_INVALID_PARAMETER);
  // A path of several components works and ignores case. Grand has no sub keys, so it can go
  // although a handle to it is open.
  EXPECT_EQ(RegDeleteKeyW(parent, u"child\\grand"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(SetSz(grandchild, u"v", u"x"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(grandchild, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);

  // Child itself is still alive after losing its sub key.
  ASSERT_EQ(SetSz(child, u"v", u"x"), ERROR_SUCCESS);
  // Unlike RegDeleteKeyW this removes the key with everything below it, so the handles to both D
  // and D\Child go dead at once.
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"d"), ERROR_SUCCESS);
  Key sub;
  char16_t name[8];
  DWORD n = 8;
  EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  // An empty path normally gives a second handle to the same key; from a deleted key there is
  // nothing to open.
  EXPECT_EQ(RegOpenKeyExW(child, u"", 0, KEY_READ, sub.out()), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"d"), ERROR_FILE_NOT_FOUND);

  // A key made again under the old name is a new key: the old handles stay dead.
  Key again;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"D\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, again.out(),
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetSz(child, u"v", u"x"), ERROR_KEY_DELETED);
  EXPECT_EQ(SetSz(again, u"v", u"x"), ERROR_SUCCESS);
}

// HKEY_CURRENT_USER is a name for the current user's key below HKEY_USERS and is resolved again at
// each use, while an opened handle stays with the key it was resolved to.
TEST(RegistryTest, CurrentUserFollowsTheUserName) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  sys->setUserName(u"alice");
  ASSERT_EQ(SetSz(HKEY_CURRENT_USER, u"who", u"alice"), ERROR_SUCCESS);
  Key aliceKey;
  // A null sub key opens the root itself, which binds this handle to the key of the user set at
  // this moment.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_ALL_ACCESS, aliceKey.out()), ERROR_SUCCESS);
  sys->setUserName(u"bob");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"who", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A handle opened before keeps its user's key.
  EXPECT_EQ(RegQueryValueExW(aliceKey, u"who", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(reg.GetString(HKEY_USERS, u"alice", u"who"), u"alice");
  // The second user is listed although no value was written for that name: switching to it and
  // looking up a value was enough to make its key.
  EXPECT_EQ(reg.SubKeyNames(HKEY_USERS, u""), (std::vector<std::u16string>{u"alice", u"bob"}));
}

// Two mappings of paths: HKEY_CLASSES_ROOT stands for SOFTWARE\Classes in HKEY_LOCAL_MACHINE, and
// the 32-bit view puts WOW6432Node behind SOFTWARE.
TEST(RegistryTest, ClassesRootAndThe32BitView) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  ASSERT_EQ(SetSz(HKEY_CLASSES_ROOT, u"c", u"x"), ERROR_SUCCESS);
  EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes", u"c"), u"x");

  Key k32, k64;
  // With KEY_WOW64_32KEY, Software\Vendor becomes SOFTWARE\WOW6432Node\Vendor. The direct calls
  // below name the stored path, so they can show where the key really went.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            nullptr, k32.out(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k32, u"bits", u"32"), ERROR_SUCCESS);
  EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\WOW6432Node\\Vendor", u"bits"), u"32");
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor"));
  // The 64-bit view reads the plain path, where nothing was created.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, KEY_READ | KEY_WOW64_64KEY, k64.out()),
            ERROR_FILE_NOT_FOUND);
  // Outside SOFTWARE the view changes nothing.
  Key sys32;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\X", 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                            nullptr, sys32.out(), nullptr),
            ERROR_SUCCESS);
  EXPECT_TRUE(reg.KeyExists(HKEY_LOCAL_MACHINE, u"SYSTEM\\X"));
}

// The A functions convert names and the data of text types between the ANSI code page and the
// stored UTF-16. Other types pass through byte for byte.
TEST(RegistryTest, AnsiFunctionsConvertTextTypes) {
  TestSystem sys;
  // Fixes what the bytes mean: in code page 1252, 0xE9 and 0xC9 are the small and capital e with
  // acute accent, and 0xEF is the i with diaeresis.
  sys->setAnsiCodePage(1252);
  Key k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Ansi\\Caf\u00e9", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.out(),
                            nullptr),
            ERROR_SUCCESS);
  const char text[] = "na\xefve";  // 6 bytes with the NUL
  ASSERT_EQ(RegSetValueExA(k, "T\xe9xt", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  const char multi[] = "a\0bc\0";  // with the array's NUL: "a", "bc", end
  ASSERT_EQ(RegSetValueExA(k, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            ERROR_SUCCESS);
  // Starts with a byte that would change if it were converted as text, so the comparison below
  // shows that binary data is left alone.
  const BYTE bin[] = {0xE9, 0x00, 0x01};
  ASSERT_EQ(RegSetValueExA(k, "Bin", 0, REG_BINARY, bin, sizeof bin), ERROR_SUCCESS);

  // Stored as UTF-16.
  EXPECT_EQ(sys->registry().GetString(HKEY_LOCAL_MACHINE, u"Ansi\\Caf\u00e9", u"T\u00e9xt"), u"na\u00efve");
  auto m = sys->registry().GetValue(HKEY_LOCAL_MACHINE, u"Ansi\\Caf\u00e9", u"Multi");
  ASSERT_TRUE(m);
  // All 6 ANSI bytes, the inner and final NULs included, become one UTF-16 unit each.
  EXPECT_EQ(m->data.size(), 12u);
  EXPECT_EQ(sys->registry().GetValue(HKEY_LOCAL_MACHINE, u"ANSI\\CAF\u00c9", u"bin")->data,
            std::vector<BYTE>(bin, bin + 3));

  // Read back through the A functions: ANSI sizes.
  Key r;
  // Case is ignored beyond ASCII as well: the capital 0xC9 finds the key created with the small
  // letter.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "ansi\\caf\xc9", 0, KEY_READ, r.out()), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(r, "t\xc9xt", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  // The size is that of the ANSI text, 6 bytes, and not the 12 bytes stored.
  EXPECT_EQ(size, 6u);
  char buf[16];
  // One byte short. The failing call sets size to the needed 6, and the next call uses that
  // directly as its capacity.
  size = 5;
  EXPECT_EQ(RegQueryValueExA(r, "T\xe9xt", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(RegQueryValueExA(r, "T\xe9xt", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(buf, size), std::string(text, sizeof text));
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(r, "Bin", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 3u);

  char name[16];
  DWORD n = sizeof name;
  Key up;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Ansi", 0, KEY_READ, up.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumKeyExA(up, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Four bytes, as the returned length leaves out the NUL.
  EXPECT_EQ(std::string(name, n), "Caf\xe9");
}

// RegGetValueW goes further than RegQueryValueExW: it filters by type, expands environment names
// and adds missing terminators. The table pairs stored values with flags to show each of these.
TEST(RegistryTest, GetValueTypesAndTermination) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  sys->setUserName(u"carol");
  // Both texts are stored without terminators, 3 units in 6 bytes each, so the ones that come back
  // were added on reading.
  reg.SetValue(HKEY_LOCAL_MACHINE, u"G", u"bare", REG_SZ, std::span<const BYTE>(Raw(u"abc"), 6));
  reg.SetValue(HKEY_LOCAL_MACHINE, u"G", u"multi", REG_MULTI_SZ, std::span<const BYTE>(Raw(u"a\0b"), 6));
  reg.SetString(HKEY_LOCAL_MACHINE, u"G", u"path", u"%SystemRoot%\\x\\%USERNAME%\\%nope%", REG_EXPAND_SZ);
  reg.SetDword(HKEY_LOCAL_MACHINE, u"G", u"dw", 0x01020304);
  // RRF_RT_DWORD also accepts binary data, provided that it has exactly 4 bytes: the first array
  // passes and the second gives ERROR_DATATYPE_MISMATCH.
  const BYTE four[] = {1, 0, 0, 0}, three[] = {1, 2, 3};
  reg.SetValue(HKEY_LOCAL_MACHINE, u"G", u"bin4", REG_BINARY, four);
  reg.SetValue(HKEY_LOCAL_MACHINE, u"G", u"bin3", REG_BINARY, three);

  // An expandable text is expanded and returned as REG_SZ unless RRF_NOEXPAND is set, so asking
  // for REG_EXPAND_SZ without that flag is an invalid parameter. Names that are not known, like
  // %nope%, stay as written. The expanded path has 25 characters and the NUL, hence 26; unexpanded
  // it is 32 and the NUL. Flags of 0 allow no type and are refused.
  struct Case {
    const char16_t* value;
    DWORD flags;
    LSTATUS result;
    // Compared for successful rows alone; the 0 in the failing rows is a filler.
    DWORD type;
    std::u16string text;  // expected data as UTF-16 for text results
  } cases[] = {
      {u"bare", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::u16string(u"abc\0", 4)},
      {u"multi", RRF_RT_REG_MULTI_SZ, ERROR_SUCCESS, REG_MULTI_SZ, std::u16string(u"a\0b\0\0", 5)},
      {u"path", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::u16string(u"C:\\Windows\\x\\carol\\%nope%\0", 26)},
      {u"path", RRF_RT_ANY | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ,
       std::u16string(u"%SystemRoot%\\x\\%USERNAME%\\%nope%\0", 33)},
      {u"path", RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 0, {}},
      {u"path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ,
       std::u16string(u"%SystemRoot%\\x\\%USERNAME%\\%nope%\0", 33)},
      {u"bare", RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
      {u"dw", RRF_RT_REG_SZ, ERROR_UNSUPPORTED_TYPE, 0, {}},
      {u"dw", RRF_RT_DWORD, ERROR_SUCCESS, REG_DWORD, {}},
      {u"bin4", RRF_RT_DWORD, ERROR_SUCCESS, REG_BINARY, {}},
      {u"bin3", RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, 0, {}},
      {u"bin3", RRF_RT_REG_BINARY, ERROR_SUCCESS, REG_BINARY, {}},
      {u"none", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0, {}},
      {u"bare", 0, ERROR_INVALID_PARAMETER, 0, {}},
  };
  for (const auto& c : cases) {
    BYTE buf[128];
    DWORD type = 0, size = sizeof buf;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"G", c.value, c.flags, &type, buf, &size), c.result)
        << compat::Utf16ToUtf8(c.value) << " " << std::hex << c.flags;
    if (c.result != ERROR_SUCCESS) continue;
    EXPECT_EQ(type, c.type) << compat::Utf16ToUtf8(c.value);
    // Rows without an expected text check just the result and the type.
    if (!c.text.empty()) {
      EXPECT_EQ(Wide(buf, size), c.text) << compat::Utf16ToUtf8(c.value);
    }
  }
  // Size query counts the added terminator; a short buffer is zeroed on request.
  DWORD size = 0;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"G", u"bare", RRF_RT_REG_SZ, nullptr, nullptr, &size), ERROR_SUCCESS);
  // 6 stored bytes and 2 for the added NUL.
  EXPECT_EQ(size, 8u);
  // Filled with non-zero bytes so that the clearing can be seen.
  BYTE small[4] = {9, 9, 9, 9};
  size = sizeof small;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"G", u"bare", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, small, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  // The OR is 0 only if all four bytes are. The size still reports the 8 bytes needed.
  EXPECT_EQ(small[0] | small[1] | small[2] | small[3], 0);
  DWORD dw = 0;
  size = sizeof dw;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"G", u"dw", RRF_RT_REG_DWORD, nullptr, &dw, &size), ERROR_SUCCESS);
  EXPECT_EQ(dw, 0x01020304u);
}

// Writes through the Registry object and reads through handles, then checks that deleting and
// clearing through the object also end the handles that are open.
TEST(RegistryTest, DirectAccessRoundTrips) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  EXPECT_TRUE(reg.SetMultiString(HKEY_LOCAL_MACHINE, u"M", u"list", {u"one", u"two"}));
  DWORD type = 0, size = 0;
  Key k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"M", 0, KEY_READ, k.out()), ERROR_SUCCESS);
  BYTE buf[64];
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(k, u"list", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  // Each string gets its NUL and the list one more: 4 + 4 + 1 = 9 units.
  EXPECT_EQ(Wide(buf, size), std::u16string(u"one\0two\0\0", 9));
  EXPECT_TRUE(reg.SetQword(HKEY_LOCAL_MACHINE, u"M", u"q", 0x1122334455667788ull));
  // Numbers are stored with the low byte first, so the data begins with 0x88.
  EXPECT_EQ(reg.GetValue(HKEY_LOCAL_MACHINE, u"M", u"q")->data.front(), 0x88);
  // A value of another type gives no result; the QWORD is not cut down to 32 bits.
  EXPECT_EQ(reg.GetDword(HKEY_LOCAL_MACHINE, u"M", u"q"), std::nullopt);
  // The direct setters report a malformed path or an unknown root by returning false.
  EXPECT_FALSE(reg.SetDword(HKEY_LOCAL_MACHINE, u"\\bad", u"x", 1));
  EXPECT_FALSE(reg.SetDword(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234)), u"a", u"x", 1));
  EXPECT_EQ(reg.DeleteKey(HKEY_LOCAL_MACHINE, u"M"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"list", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);

  reg.SetDword(HKEY_CURRENT_USER, u"c", u"v", 1);
  Key cu;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"c", 0, KEY_READ, cu.out()), ERROR_SUCCESS);
  reg.Clear();
  // Clear counts as a deletion of every key, so an open handle reports it and does not go on using
  // the old data.
  EXPECT_EQ(RegQueryValueExW(cu, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, u"c"));
}

// Creating a second TestSystem makes it the current one until its scope ends. Predefined keys then
// lead to its hives, while opened handles keep theirs.
TEST(RegistryTest, EachSystemHasItsOwnHives) {
  TestSystem outer;
  outer->registry().SetDword(HKEY_LOCAL_MACHINE, u"S", u"v", 1);
  Key k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"S", 0, KEY_ALL_ACCESS, k.out()), ERROR_SUCCESS);
  {
    TestSystem inner;
    HKEY none = nullptr;
    // The key exists in the outer system alone, so the lookup from HKEY_LOCAL_MACHINE must miss
    // it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"S", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    // A handle works on the hive it was opened in, whatever system is current.
    DWORD two = 2;
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  }
  EXPECT_EQ(outer->registry().GetDword(HKEY_LOCAL_MACHINE, u"S", u"v"), 2u);
}

// Four threads create keys below one parent, write to them and count the parent's sub keys at the
// same time. The parent does not exist at the start, so making it is part of the race.
TEST(RegistryTest, ConcurrentWritersAndReaders) {
  TestSystem sys;
  constexpr int kThreads = 4, kKeys = 50;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it. failures is shared by reference and stays
    // valid because the threads are joined before it goes out of scope.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kKeys; ++i) {
        // The factor 1000 is above kKeys, so no two threads use the same name: thread 3 at i = 49
        // writes k3049.
        const std::u16string path = u"C\\k" + compat::Utf8ToUtf16(std::to_string(t * 1000 + i));
        HKEY k = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
            ERROR_SUCCESS) {
          ++failures;
          continue;
        }
        DWORD v = static_cast<DWORD>(i);
        if (RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS) ++failures;
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"C", 0, KEY_READ, &parent) == ERROR_SUCCESS) {
          DWORD count = 0;
          // Reads the parent while other threads add to it. The count changes all the time, so
          // only the call's success is checked.
          if (RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr) != ERROR_SUCCESS)
            ++failures;
          RegCloseKey(parent);
        }
        RegCloseKey(k);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // 4 * 50 = 200 keys. A smaller number would mean that a concurrent insert was lost.
  EXPECT_EQ(sys->registry().SubKeyNames(HKEY_LOCAL_MACHINE, u"C").size(), static_cast<size_t>(kThreads * kKeys));
}

}  // namespace

namespace {

using compat::testing::TestSystem;

// Fills the hives with names and types that are hard to write down, checks key passages of the
// saved text, then loads it into another system and expects the same text from there.
TEST(RegistryFileTest, TextRoundTripsEveryNameAndType) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  sys->setUserName(u"dave");
  // Holds a quote, a backslash, a tab, a control character, non-ASCII letters and a lone
  // surrogate. The last is no valid UTF-16, so the name survives only if the format stores single
  // units and not converted text.
  const std::u16string oddName = std::u16string(u"q\"uote\\back\u00e9\t\u4e2d") + char16_t(0xD800) + u"\x01";
  const BYTE bin[] = {0x00, 0xFF, 0x10};
  reg.SetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Z first", oddName, REG_BINARY, bin);
  reg.SetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Z first", u"", u"default");
  reg.SetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Z first", u"empty", REG_NONE, {});
  reg.SetDword(HKEY_LOCAL_MACHINE, u"SOFTWARE\\a second\\" + std::u16string(u"k\u00e9y \"x\""), u"d", 0xDEADBEEF);
  // The empty path is the root of the hive, which can hold values too.
  reg.SetQword(HKEY_LOCAL_MACHINE, u"", u"at root", 1);
  reg.SetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE", u"odd type", 0x12345678, bin);
  reg.CreateKey(HKEY_LOCAL_MACHINE, u"Empty\\Key");
  reg.SetMultiString(HKEY_CURRENT_USER, u"Printers", u"list", {u"A", u"B"});

  const std::string text = reg.SaveText();
  // rfind with position 0 tests for a prefix. The root is a bare "key" line, and the QWORD 1
  // appears as type 11 with its low byte first.
  EXPECT_EQ(text.rfind("kp-registry 1\nhive HKLM\nkey\nvalue \"at root\" 11 0100000000000000\n", 0), 0u) << text;
  EXPECT_NE(text.find("key \"SOFTWARE\" \"a second\" \"k\\u00e9y \\\"x\\\"\"\nvalue \"d\" 4 efbeadde\n"),
            std::string::npos)
      << text;
  // A dash stands for data of no bytes, so the data field is never blank.
  EXPECT_NE(text.find("value \"empty\" 0 -\n"), std::string::npos);
  // The current user's keys are saved in the HKU hive under the user name, as HKEY_CURRENT_USER
  // has no hive of its own.
  EXPECT_NE(text.find("hive HKU\nkey\nkey \"dave\"\nkey \"dave\" \"Printers\"\n"), std::string::npos) << text;

  TestSystem other;
  std::string error;
  ASSERT_TRUE(other->registry().LoadText(text, &error)) << error;
  EXPECT_EQ(other->registry().SaveText(), text);
  compat::Registry& copy = other->registry();
  EXPECT_EQ(copy.GetValue(HKEY_LOCAL_MACHINE, u"software\\z first", oddName)->data, std::vector<BYTE>(bin, bin + 3));
  // Values keep their order of creation across the file, with the default value in its place under
  // the empty name.
  EXPECT_EQ(copy.ValueNames(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Z first"),
            (std::vector<std::u16string>{oddName, u"", u"empty"}));
  // Type numbers without a known meaning are carried through unchanged.
  EXPECT_EQ(copy.GetValue(HKEY_LOCAL_MACHINE, u"SOFTWARE", u"odd type")->type, 0x12345678u);
  EXPECT_TRUE(copy.KeyExists(HKEY_LOCAL_MACHINE, u"Empty\\Key"));
  // Read through HKEY_USERS because HKEY_CURRENT_USER would depend on the user name of the other
  // system.
  EXPECT_EQ(copy.GetValue(HKEY_USERS, u"dave\\Printers", u"list")->type, REG_MULTI_SZ);
}

// Save and Load without a path use DefaultFile, which lies in the test system's own root
// directory.
TEST(RegistryFileTest, SaveAndLoadBelowTheSystemRoot) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  reg.SetString(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\P", u"Printer Driver",
                u"KP Driver");
  std::string error;
  ASSERT_TRUE(reg.Save(&error)) << error;
  EXPECT_EQ(reg.DefaultFile(), sys->root() / "registry.kpreg");
  EXPECT_TRUE(std::filesystem::exists(reg.DefaultFile()));
  // No temporary file bearing this process's id may remain beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(reg.DefaultFile().string() + ".tmp" + std::to_string(getpid())));

  HKEY open = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM", 0, KEY_READ, &open), ERROR_SUCCESS);
  // Changed after the save, so this key exists in memory alone. Load replaces the hives and does
  // not merge into them, so it has to disappear.
  reg.SetDword(HKEY_LOCAL_MACHINE, u"later", u"v", 1);
  ASSERT_TRUE(reg.Load(&error)) << error;
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, u"later"));
  EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\P",
                          u"Printer Driver"),
            u"KP Driver");
  // The hives were replaced: a handle on the old tree is dead.
  DWORD count = 0;
  EXPECT_EQ(RegQueryInfoKeyW(open, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(open);

  EXPECT_FALSE(reg.Load(sys->root() / "missing.kpreg", &error));
  // The error text names the file that could not be read.
  EXPECT_NE(error.find("missing.kpreg"), std::string::npos);
}

// Each text in the table must be refused with the expected message, and the registry must
// afterwards save exactly as before. A load therefore may not touch the hives until the whole text
// has been accepted.
TEST(RegistryFileTest, MalformedFilesAreRefusedAndChangeNothing) {
  TestSystem sys;
  compat::Registry& reg = sys->registry();
  reg.SetDword(HKEY_LOCAL_MACHINE, u"keep", u"v", 5);
  const std::string before = reg.SaveText();
  // A path of 513 components, one more than the limit of 512.
  const std::string deep = [] {
    std::string s = "kp-registry 1\nhive HKLM\nkey";
    for (int i = 0; i < 513; ++i) s += " \"k\"";
    return s + "\nend\n";
  }();
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {"", "line 0: empty file"},
      {"kp-registry 2\nend\n", "line 1: not a registry file"},
      {"kp-registry 1\n", "missing \"end\""},
      {"kp-registry 1\nhive HKLM\nkey \"a\"\n", "missing \"end\""},
      {"kp-registry 1\nend\nhive HKLM\n", "line 3: text after \"end\""},
      {"kp-registry 1\nkey \"a\"\nend\n", "line 2: key outside a hive"},
      {"kp-registry 1\nhive HKLM\nvalue \"v\" 4 00000000\nend\n", "line 3: value outside a key"},
      {"kp-registry 1\nhive HKCR\nend\n", "unknown hive"},
      {"kp-registry 1\nhive HKLM\nhive HKLM\nend\n", "hive given twice"},
      {"kp-registry 1\nhive HKLM\nkey \"a\nend\n", "unterminated quoted name"},
      {"kp-registry 1\nhive HKLM\nkey \"a\\q\"\nend\n", "unknown escape"},
      {"kp-registry 1\nhive HKLM\nkey \"a\\u12\"\nend\n", "\\u escape"},
      {"kp-registry 1\nhive HKLM\nkey \"a\\u12g4\"\nend\n", "bad hex digit"},
      {"kp-registry 1\nhive HKLM\nkey \"caf\xc3\xa9\"\nend\n", "printable ASCII"},
      {"kp-registry 1\nhive HKLM\nkey \"\"\nend\n", "invalid key name"},
      {"kp-registry 1\nhive HKLM\nkey \"a\\\\b\"\nend\n", "invalid key name"},
      {"kp-registry 1\nhive HKLM\nkey \"" + std::string(256, 'n') + "\"\nend\n", "invalid key name"},
      {"kp-registry 1\nhive HKLM\nkey a\nend\n", "must be quoted"},
      {"kp-registry 1\nhive HKLM\nkey  \"a\"\nend\n", "empty token"},
      {"kp-registry 1\nhive HKLM\nkey \"a\" \nend\n", "space at the end"},
      {"kp-registry 1\nhive HKLM\nkey \"a\"\"b\"\nend\n", "no space after"},
      {"kp-registry 1\nhive HKLM\nkey \"A\"\nkey \"a\"\nend\n", "line 4: key given twice"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"v\" 4 0\nend\n", "bad value data"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"v\" 4 zz\nend\n", "bad value data"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"v\" 4294967296 00\nend\n", "bad value type"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"v\" -1 00\nend\n", "bad value type"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"v\" 4\nend\n", "expected value"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"v\" 1 -\nvalue \"V\" 1 -\nend\n", "value given twice"},
      {"kp-registry 1\nhive HKLM\nkey\nvalue \"" + std::string(16384, 'v') + "\" 1 -\nend\n", "value name too long"},
      {"kp-registry 1\nhive HKLM\nkeys\nend\n", "unknown statement"},
      {"kp-registry 1\r\nend\r\n", "not a registry file"},
      {"kp-registry 1\nend \n", "space at the end"},
      {deep, "deeper than 512"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(reg.LoadText(c.text, &error)) << c.text.substr(0, 80);
    EXPECT_NE(error.find(c.why), std::string::npos) << "got \"" << error << "\" for " << c.text.substr(0, 80);
    // Checked after every row, so a load that applied the lines before the bad one would show up
    // at once.
    EXPECT_EQ(reg.SaveText(), before);
  }
  // What the format allows: comments, blank lines, no LF after "end", no hives.
  std::string error;
  EXPECT_TRUE(reg.LoadText("kp-registry 1\n# saved by hand\n\nhive HKU\nkey \"x\"\nend", &error)) << error;
  EXPECT_TRUE(reg.KeyExists(HKEY_USERS, u"x"));
  // The text names HKU alone, yet the old key in HKLM is gone: a load replaces all hives, and
  // those not mentioned become empty.
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, u"keep"));
  EXPECT_TRUE(reg.LoadText("kp-registry 1\nend\n", &error)) << error;
  // Saving writes both hives with their root keys even when they are empty.
  EXPECT_EQ(reg.SaveText(), "kp-registry 1\nhive HKLM\nkey\nhive HKU\nkey\nend\n");
}

}  // namespace

// The older key functions over the same keys as the "Ex" forms.
TEST(RegistryTest, OlderKeyFunctionsCreateSetOpenAndEnumerate) {
  TestSystem sys;
  Key base;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\TempFile", base.out()), ERROR_SUCCESS);
  // The default value is the text with its NUL, whatever size is passed.
  ASSERT_EQ(RegSetValueW(base, nullptr, REG_SZ, u"[2024,03/05,14:07:09]", 3), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(base, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The text has 21 characters, so 22 units with the NUL or 44 bytes. The 3 passed as its size had
  // no influence.
  EXPECT_EQ(size, 44u);
  EXPECT_EQ(sys->registry().GetString(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\TempFile", u"").value_or(u""),
            u"[2024,03/05,14:07:09]");
  // A sub key named to RegSetValueW is made for its value.
  ASSERT_EQ(RegSetValueW(base, u"C:/Temp/KPP1.TMP", REG_SZ, u"one", 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueW(base, u"b", REG_SZ, u"two", 0), ERROR_SUCCESS);
  // RegSetValueW takes no type but REG_SZ, and it needs a text.
  EXPECT_EQ(RegSetValueW(base, u"b", REG_DWORD, u"two", 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueW(base, u"b", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);

  Key opened;
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"software\\vendor\\tempfile", opened.out()), ERROR_SUCCESS);
  WCHAR name[32];
  ASSERT_EQ(RegEnumKeyW(opened, 0, name, 32), ERROR_SUCCESS);
  // "b" was added second but sorts first, since upper-cased B comes before C.
  EXPECT_EQ(std::u16string(name), u"b");
  ASSERT_EQ(RegEnumKeyW(opened, 1, name, 32), ERROR_SUCCESS);
  // Forward slashes do not separate keys, so the whole text is the name of one sub key.
  EXPECT_EQ(std::u16string(name), u"C:/Temp/KPP1.TMP");
  EXPECT_EQ(RegEnumKeyW(opened, 2, name, 32), ERROR_NO_MORE_ITEMS);
  // The name and its NUL must fit.
  EXPECT_EQ(RegEnumKeyW(opened, 1, name, 16), ERROR_MORE_DATA);
  // The name has 16 characters, so 17 is the smallest capacity that works and 16 just fails.
  EXPECT_EQ(RegEnumKeyW(opened, 1, name, 17), ERROR_SUCCESS);
  EXPECT_EQ(RegEnumKeyW(opened, 0, nullptr, 32), ERROR_INVALID_PARAMETER);

  // Opening never creates; an empty sub key is a new handle to the key.
  Key missing;
  EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Nothing", missing.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(static_cast<HKEY>(missing), nullptr);
  Key self;
  ASSERT_EQ(RegOpenKeyW(opened, u"", self.out()), ERROR_SUCCESS);
  // The two handles are separate, so each Key can close its own.
  EXPECT_NE(static_cast<HKEY>(self), static_cast<HKEY>(opened));
  EXPECT_EQ(RegDeleteKeyW(self, u"b"), ERROR_SUCCESS);
  // The delete went through self and shows through opened, as both lead to the same key. One sub
  // key is left, and index 1 is now past the end.
  EXPECT_EQ(RegEnumKeyW(opened, 1, name, 32), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", nullptr), ERROR_INVALID_PARAMETER);
}

// RegCreateKeyW and RegSetValueW are refused on a read-only hive, while RegOpenKeyW still
// succeeds. It therefore cannot insist on full rights, which RegOpenKeyExW is denied on such a
// hive.
TEST(RegistryTest, OlderKeyFunctionsRespectAReadOnlyHive) {
  TestSystem sys;
  // The keys have to be made before the hive is locked.
  ASSERT_TRUE(sys->registry().CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Vendor"));
  sys->registry().SetReadOnly(HKEY_LOCAL_MACHINE, true);
  Key created, opened;
  EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\New", created.out()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", REG_SZ, u"x", 0), ERROR_ACCESS_DENIED);
  // Opened for reading, it still enumerates.
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software", opened.out()), ERROR_SUCCESS);
  WCHAR name[16];
  EXPECT_EQ(RegEnumKeyW(opened, 0, name, 16), ERROR_SUCCESS);
}
