/*
 * Runs the loader end to end against fake libraries on a simulated system. The fixture writes the
 * registration and the product file, installs one build of the fake and keeps its own module
 * reference, so the fake's call counts and last data can still be read after the tested code lets
 * go. The tests differ mainly in the build they install: one with the entries in place, one
 * lacking a required entry, one lacking the optional Ex entry. Non-zero results such as 7, 11, 21
 * and 22 come from the fake itself, which proves that a call reached it.
 */
#include "framework/platform/doc_monitor_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/testing/module.h"
#include "compat/testing/test_system.h"
#include "framework/testing/framework_fixture.h"
#include "framework/testing/outside_library_helpers.h"

namespace Kppf {
namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\Palvane\\Hubline\\Client\\JobLens";
constexpr char16_t kProductFile[] = u"C:\\Program Files (x86)\\JobLens\\JobLens.exe";

class DocMonitorTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void TearDown() override {
    // A test that frees the library itself must set own_ to null, or it would be freed twice here.
    if (own_) FreeLibrary(own_);
  }
  // Registers the product (32-bit view) and installs `builtPath` as its
  // library, keeping a reference of the test's own to read the fake's log.
  void Install(const char* builtPath, bool productFile = true) {
    if (productFile) compat::testing::WriteHostFile(sys_.Host(kProductFile), "x");
    HKEY key = nullptr;
    // The 32-bit view has to match the flag ReadJobLensRegistration opens the key with, or the
    // product would look absent.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    SetString(key, nullptr, kProductFile);
    SetString(key, u"QvdApi", u"QVDAPI.DLL");
    RegCloseKey(key);
    // With a null path only the registration is written, which is enough for tests that never load
    // the library.
    if (builtPath) {
      testing::InstallDriverLibrary(sys_, builtPath, u"QVDAPI.DLL");
      // This reference is the one Held discounts, so it must be taken exactly once.
      own_ = LoadLibraryW(u"QVDAPI.DLL");
      ASSERT_NE(own_, nullptr);
      compat::ProcAs<void()>(GetProcAddress(own_, "QvdFakeReset"))();
    }
  }
  static void SetString(HKEY key, const char16_t* name, const std::u16string& text) {
    // The size is in bytes and includes the terminator: "QVDAPI.DLL" has 10 characters and is
    // written as 22 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  void Counts(int& inits, int& uninits, int& execs) {
    compat::ProcAs<void(int*, int*, int*)>(GetProcAddress(own_, "QvdFakeCounts"))(&inits, &uninits, &execs);
  }
  // What the library's data entry got: 1 plain, 2 Ex; the bytes and pointer.
  DWORD Last(std::vector<BYTE>& data, const void*& pointer) {
    // Room for 65536 bytes, cut below to what the fake reports; a record with two destinations
    // takes 2232.
    data.assign(1 << 16, 0);
    DWORD got = 0;
    const DWORD which = compat::ProcAs<DWORD(BYTE*, DWORD, DWORD*, const void**)>(
        GetProcAddress(own_, "QvdFakeLast"))(data.data(), static_cast<DWORD>(data.size()), &got, &pointer);
    data.resize(got);
    return which;
  }

  // Whether the framework holds the library: a reference besides the
  // test's own.
  bool Held() { return compat::ModuleReferenceCount(own_) > 1; }
  // No entry is bound: calls that a bound library would answer (the fake's
  // non-zero results) answer 0.
  bool NoEntryBound() {
    char id[64] = {};
    // The null context is harmless while the slots are empty, because each wrapper returns before
    // using it.
    return JobLensExec(nullptr) == 0 && JobLensCreateJobId(nullptr, id) == 0 &&
           JobLensCreateClientId(nullptr, id) == 0 && JobLensUninitialize(nullptr) == 0;
  }

  HMODULE own_ = nullptr;
};

// A record with `kinds.size()` destinations; texts fill some fields whole.
std::vector<BYTE> Record(uint32_t kind, const std::vector<uint32_t>& kinds) {
  // Sized exactly for its entries, so passing one byte less already makes the record too short for
  // its count.
  std::vector<BYTE> r(kJobLensRecordHeader + kJobLensRecordEntry * kinds.size(), 0);
  const uint32_t count = static_cast<uint32_t>(kinds.size());
  std::memcpy(&r[4], &count, 4);
  std::memcpy(&r[8], &kind, 4);
  // Four different bytes, so a shifted offset or a changed byte order would show in the
  // comparison.
  const uint32_t value = 0xA1B2C3D4;
  std::memcpy(&r[12], &value, 4);
  std::memset(&r[16], 'D', 260);  // fills its field: no terminator
  // Copied without a terminator; the zeroed vector supplies it.
  std::memcpy(&r[276], "printer", 7);
  for (size_t i = 0; i < kinds.size(); ++i) {
    BYTE* e = &r[kJobLensRecordHeader + kJobLensRecordEntry * i];
    std::memcpy(e + 4, &kinds[i], 4);
    // A different value in each entry reveals entries that are swapped or read with the wrong
    // stride.
    const uint32_t v = 100 + static_cast<uint32_t>(i);
    std::memcpy(e + 8, &v, 4);
    std::memcpy(e + 12, "port", 4);
    // Fills the field up to offset 336, where "friendly" starts, so a copy that looked for a
    // terminator without a bound would run into the next text.
    std::memset(e + 272, 'J', 64);
    std::memcpy(e + 336, "friendly", 8);
    std::memset(e + 596, 'S', 32);
    std::memcpy(e + 628, "tail", 4);
  }
  return r;
}

uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

TEST_F(DocMonitorTest, PlatformKinds) {
  struct Case {
    DWORD platform;
    int kind;
  } cases[] = {{VER_PLATFORM_WIN32_NT, 3}, {VER_PLATFORM_WIN32_WINDOWS, 2}, {VER_PLATFORM_WIN32s, 0}};
  for (const auto& c : cases) {
    // Changes just the platform and keeps the rest of the simulated version.
    auto version = sys_->osVersion();
    version.platformId = c.platform;
    sys_->setOsVersion(version);
    EXPECT_EQ(GetPlatformKind(), c.kind) << c.platform;
  }
  // The registration is complete here, so the kind passed in alone decides the results below;
  // IsJobLensInstalled does not ask for the platform itself.
  Install(nullptr);
  for (int kind : {0, 1, 4}) EXPECT_EQ(IsJobLensInstalled(kind), 0) << kind;
  for (int kind : {2, 3}) EXPECT_EQ(IsJobLensInstalled(kind), 2) << kind;
}

TEST_F(DocMonitorTest, RegistrationMustNameAnExistingFileInThe32BitView) {
  EXPECT_FALSE(ReadJobLensRegistration());
  Install(nullptr);
  EXPECT_TRUE(ReadJobLensRegistration());
  // The registry stays as it was, so the failure comes from the file check alone.
  std::filesystem::remove(sys_.Host(kProductFile));
  EXPECT_FALSE(ReadJobLensRegistration());
  // Written in the 64-bit view only, the registration is not seen.
  compat::testing::TestSystem other;
  compat::testing::WriteHostFile(other.Host(kProductFile), "x");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  SetString(key, nullptr, kProductFile);
  SetString(key, u"QvdApi", u"QVDAPI.DLL");
  RegCloseKey(key);
  EXPECT_FALSE(ReadJobLensRegistration());
  // Without the library's name neither.
  compat::testing::TestSystem third;
  compat::testing::WriteHostFile(third.Host(kProductFile), "x");
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The default value and its file are in order, which leaves the absent "QvdApi" as the reason
  // for the failure.
  SetString(key, nullptr, kProductFile);
  RegCloseKey(key);
  EXPECT_FALSE(ReadJobLensRegistration());
}

TEST_F(DocMonitorTest, AMissingProductFileLoadsNothing) {
  Install(KP_DOCMON_FAKE_PATH, false);
  // A marker that the loader does not write: it stores either 0 or kJobLensMissingEntry. Finding
  // 55 afterwards means the load was never attempted.
  LONG error = 55;
  EXPECT_EQ(JobLensInitializeWithError(1, &error), nullptr);
  EXPECT_EQ(error, 55);
  EXPECT_FALSE(Held());
  int inits = 0, uninits = 0, execs = 0;
  Counts(inits, uninits, execs);
  EXPECT_EQ(inits, 0);
}

TEST_F(DocMonitorTest, AMissingRequiredEntryFreesTheLibrary) {
  Install(KP_DOCMON_NOJOBID_FAKE_PATH);
  LONG error = 55;
  EXPECT_EQ(JobLensInitializeWithError(1, &error), nullptr);
  EXPECT_EQ(error, kJobLensMissingEntry);
  EXPECT_FALSE(Held());
  // The test's reference keeps the code mapped: a slot left bound would
  // answer through it.
  EXPECT_TRUE(NoEntryBound());
  // Once the test gives up its own reference the module must be gone, which would fail if the
  // loader had leaked one.
  FreeLibrary(own_);
  own_ = nullptr;
  EXPECT_EQ(GetModuleHandleW(u"QVDAPI.DLL"), nullptr);
}

TEST_F(DocMonitorTest, ReferencesKeepTheLibraryLoaded) {
  Install(KP_DOCMON_FAKE_PATH);
  LONG error = 55;
  void* first = JobLensInitializeWithError(1, &error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, 0);
  // Raises the count from 1 to 2 without a second load, so the first uninitialize below must leave
  // the library in place.
  void* second = JobLensInitialize(2);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Held());
  EXPECT_EQ(JobLensExec(first), 11);
  char id[64] = {};
  EXPECT_EQ(JobLensCreateJobId(first, id), 1);
  EXPECT_STREQ(id, "JOB-1");
  EXPECT_EQ(JobLensCreateClientId(first, id), 1);
  EXPECT_STREQ(id, "CLIENT-1");
  EXPECT_EQ(JobLensUninitialize(first), 7);
  EXPECT_TRUE(Held());  // the second context still holds it
  EXPECT_EQ(JobLensUninitialize(second), 7);
  EXPECT_FALSE(Held());
  // Unloaded: the calls do nothing.
  EXPECT_EQ(JobLensUninitialize(first), 0);
  EXPECT_EQ(JobLensExec(first), 0);
  EXPECT_EQ(JobLensCreateJobId(first, id), 0);
  int inits = 0, uninits = 0, execs = 0;
  Counts(inits, uninits, execs);
  EXPECT_EQ(inits, 2);
  // Still 2 although JobLensUninitialize ran three times: the last call found an empty slot and
  // did not reach the fake. The single exec is explained the same way.
  EXPECT_EQ(uninits, 2);
  EXPECT_EQ(execs, 1);
}

TEST_F(DocMonitorTest, ARefusedContextDropsItsReference) {
  Install(KP_DOCMON_FAKE_PATH);
  // The fake refuses flag 0. The library is loaded for the attempt, and the release that follows
  // unloads it again.
  EXPECT_EQ(JobLensInitialize(0), nullptr);
  EXPECT_FALSE(Held());
  void* held = JobLensInitialize(1);
  ASSERT_NE(held, nullptr);
  // The count goes 1, 2, 1 here, so the refusal must not unload the library under the open
  // context.
  EXPECT_EQ(JobLensInitialize(0), nullptr);
  EXPECT_TRUE(Held());
  // The refused context kept no reference: the one held context's end
  // unloads the library.
  EXPECT_EQ(JobLensUninitialize(held), 7);
  EXPECT_FALSE(Held());
}

TEST_F(DocMonitorTest, ExPassesTheRecordUnchanged) {
  Install(KP_DOCMON_FAKE_PATH);
  void* context = JobLensInitialize(1);
  ASSERT_NE(context, nullptr);
  // Kinds 3 and 6 are the ones conversion would rewrite, so equal bytes show that no conversion
  // took place.
  const auto record = Record(3, {6, 4});
  EXPECT_EQ(JobLensSetData(context, record.data(), record.size()), 22);
  std::vector<BYTE> data;
  const void* pointer = nullptr;
  EXPECT_EQ(Last(data, pointer), 2u);
  // The same address, not just equal bytes: the library works on the caller's own record.
  EXPECT_EQ(pointer, record.data());
  EXPECT_EQ(data, record);
  JobLensUninitialize(context);
}

TEST_F(DocMonitorTest, WithoutExTheRecordIsConverted) {
  Install(KP_DOCMON_NOEX_FAKE_PATH);
  void* context = JobLensInitialize(1);
  ASSERT_NE(context, nullptr);
  // Record kind 3 becomes 2 and destination kind 6 becomes 1; the others become 0. The five-entry
  // case tries the neighbours of 6 on both sides, and the empty one expects a block of just the
  // 536-byte header.
  struct Case {
    uint32_t kind;
    std::vector<uint32_t> destinations;
    uint32_t headerValue;
    std::vector<uint32_t> entryValues;
  } cases[] = {{3, {6}, 2, {1}},
               {1, {3, 4, 5, 6, 7}, 0, {0, 0, 0, 1, 0}},
               {2, {}, 0, {}}};
  for (const auto& c : cases) {
    const auto record = Record(c.kind, c.destinations);
    EXPECT_EQ(JobLensSetData(context, record.data(), record.size()), 21);
    std::vector<BYTE> block;
    const void* pointer = nullptr;
    ASSERT_EQ(Last(block, pointer), 1u);
    const size_t count = c.destinations.size();
    // An ASSERT, because the checks below index into the block and would read outside a shorter
    // one. Five destinations give 536 + 3300 = 3836 bytes.
    ASSERT_EQ(block.size(), kJobLensBlockHeader + kJobLensBlockEntry * count);
    EXPECT_EQ(U32(block, 0), count);
    EXPECT_EQ(U32(block, 4), c.headerValue);
    EXPECT_EQ(U32(block, 8), 0xA1B2C3D4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[12]), 260), std::string(260, 'D'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[272]), 256), std::string("printer") + std::string(249, '\0'));
    uint64_t first = 0;
    std::memcpy(&first, &block[528], 8);
    // The block is already freed, so the addresses are only compared as numbers and not followed.
    EXPECT_EQ(first, reinterpret_cast<uintptr_t>(pointer) + kJobLensBlockHeader);
    for (size_t i = 0; i < count; ++i) {
      const size_t e = kJobLensBlockHeader + kJobLensBlockEntry * i;
      EXPECT_EQ(U32(block, e), kJobLensBlockEntry);
      EXPECT_EQ(U32(block, e + 4), c.entryValues[i]) << i;
      EXPECT_EQ(U32(block, e + 8), 100 + i);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[e + 12]), 5), std::string("port\0", 5));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[e + 272]), 64), std::string(64, 'J'));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[e + 336]), 9), std::string("friendly\0", 9));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[e + 596]), 32), std::string(32, 'S'));
      // Compares the whole field, so leftover bytes after the text would be noticed.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[e + 628]), 32), std::string("tail") + std::string(28, '\0'));
    }
  }
  JobLensUninitialize(context);
}

TEST_F(DocMonitorTest, ARecordShorterThanItsCountIsRefused) {
  Install(KP_DOCMON_NOEX_FAKE_PATH);
  void* context = JobLensInitialize(1);
  ASSERT_NE(context, nullptr);
  auto record = Record(3, {6, 6});
  // One byte short of 2232 leaves 1623 bytes after the header, room for one whole entry where the
  // count says two.
  EXPECT_EQ(JobLensSetData(context, record.data(), record.size() - 1), 0);
  // Shorter than the header itself; without its own check the unsigned subtraction would wrap to a
  // huge size.
  EXPECT_EQ(JobLensSetData(context, record.data(), kJobLensRecordHeader - 1), 0);
  std::vector<BYTE> block;
  const void* pointer = nullptr;
  // Neither data entry was called, so the zeros above are the wrapper's refusal and not an answer
  // of the library.
  EXPECT_EQ(Last(block, pointer), 0u);
  JobLensUninitialize(context);
}

}  // namespace
}  // namespace Kppf
