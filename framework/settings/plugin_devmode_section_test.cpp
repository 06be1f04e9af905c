#include "framework/settings/plugin_devmode_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "compat/testing/test_system.h"

namespace Kppf {
namespace {

constexpr WORD kPublic = sizeof(DEVMODEW);

// A DEVMODE of `extra` private bytes, all 0xEE, with the public part's sizes set.
std::vector<BYTE> MakeDevmode(WORD extra) {
  std::vector<BYTE> bytes(kPublic + extra, 0xEE);
  std::memset(bytes.data(), 0, kPublic);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = kPublic;
  dm->dmDriverExtra = extra;
  return bytes;
}

void PutWord(std::vector<BYTE>& bytes, size_t at, WORD v) { std::memcpy(bytes.data() + at, &v, sizeof v); }
void PutDword(std::vector<BYTE>& bytes, size_t at, DWORD v) { std::memcpy(bytes.data() + at, &v, sizeof v); }

// A section header with only size and signature set (copies zero).
void PutSection(std::vector<BYTE>& bytes, size_t at, DWORD size) {
  std::memset(bytes.data() + at, 0, kPluginDevmodeHeaderSize);
  PutDword(bytes, at, size);
  PutDword(bytes, at + 4, kPluginDevmodeSignature);
}

size_t OffsetOf(const std::vector<BYTE>& bytes, const PluginDevmodeHeader* section) {
  return reinterpret_cast<const BYTE*>(section) - bytes.data();
}

TEST(PluginDevmodeSection, CoreDriverLengthIsReadOnlyWhenDriverExtraHoldsItsHeader) {
  struct Case {
    DWORD core;
    WORD extra;
    size_t lengthAt;
    DWORD expected;
  } cases[] = {
      {kCoreUnidrv, 10, 8, 0},
      {kCoreUnidrv, 11, 8, 40},
      {kCorePostScript, 116, 114, 0},
      {kCorePostScript, 117, 114, 40},
      {2, 200, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "core " << c.core << " extra " << c.extra);
    std::vector<BYTE> bytes = MakeDevmode(200);  // the field is in the buffer either way
    PutWord(bytes, kPublic + c.lengthAt, 40);
    reinterpret_cast<DEVMODEW*>(bytes.data())->dmDriverExtra = c.extra;
    EXPECT_EQ(CoreDriverPrivateLength(bytes.data(), bytes.size(), c.core), c.expected);
  }
}

TEST(PluginDevmodeSection, PostScriptSectionAtDmSizeOrAfterTheCorePart) {
  {
    // 116 bytes: the core length is not read, the section is at dmSize.
    std::vector<BYTE> bytes = MakeDevmode(116);
    PutSection(bytes, kPublic, 116);
    PutWord(bytes, kPublic + 114, 40);  // inside the section's data; ignored
    DWORD available = 0;
    const PluginDevmodeHeader* section = LocatePluginSection(bytes.data(), bytes.size(), kCorePostScript, &available);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(OffsetOf(bytes, section), kPublic);
    EXPECT_EQ(available, 116u);
  }
  {
    // 117 bytes: the WORD at private +114 gives the core length.
    std::vector<BYTE> bytes = MakeDevmode(117);
    PutWord(bytes, kPublic + 114, 40);
    PutSection(bytes, kPublic + 40, 60);
    DWORD available = 0;
    const PluginDevmodeHeader* section = LocatePluginSection(bytes.data(), bytes.size(), kCorePostScript, &available);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(OffsetOf(bytes, section), kPublic + 40u);
    EXPECT_EQ(available, 77u);
    // The same bytes under the Unidrv core: its WORD at +8 lies in the core
    // part (0xEEEE), far outside the DEVMODE.
    EXPECT_EQ(LocatePluginSection(bytes.data(), bytes.size(), kCoreUnidrv), nullptr);
  }
}

TEST(PluginDevmodeSection, UnidrvSectionAfterTheCorePart) {
  std::vector<BYTE> bytes = MakeDevmode(20 + 64);
  PutWord(bytes, kPublic + 8, 20);
  PutSection(bytes, kPublic + 20, 64);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  PluginDevmodeHeader* section = LocatePluginSection(dm, kCoreUnidrv);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(OffsetOf(bytes, section), kPublic + 20u);
  // Ten private bytes cannot hold a section: what lies behind them is not
  // looked at, even a valid section right at dmSize.
  std::vector<BYTE> shortOne = MakeDevmode(10);
  shortOne.resize(kPublic + 64, 0);
  PutSection(shortOne, kPublic, 28);
  EXPECT_EQ(LocatePluginSection(reinterpret_cast<DEVMODEW*>(shortOne.data()), kCoreUnidrv), nullptr);
}

TEST(PluginDevmodeSection, FoundWithZeroCopiesAndAnyVersion) {
  std::vector<BYTE> bytes = MakeDevmode(20 + 64);
  PutWord(bytes, kPublic + 8, 20);
  PutSection(bytes, kPublic + 20, 64);  // copies and version stay 0
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  const PluginDevmodeHeader* section = LocatePluginSection(dm, kCoreUnidrv);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->sizeCopy, 0u);
  EXPECT_EQ(section->version, 0u);
  EXPECT_EQ(PluginFeatureData(section), bytes.data() + kPublic + 20 + 28);
}

TEST(PluginDevmodeSection, NotFound) {
  std::vector<BYTE> good = MakeDevmode(20 + 64);
  PutWord(good, kPublic + 8, 20);
  PutSection(good, kPublic + 20, 64);
  ASSERT_NE(LocatePluginSection(good.data(), good.size(), kCoreUnidrv), nullptr);

  EXPECT_EQ(LocatePluginSection(static_cast<DEVMODEW*>(nullptr), kCoreUnidrv), nullptr);
  EXPECT_EQ(LocatePluginSection(good.data(), good.size(), 2), nullptr);  // core kind 2
  {
    std::vector<BYTE> b = good;
    b[kPublic + 20 + 4] ^= 1;  // signature
    EXPECT_EQ(LocatePluginSection(b.data(), b.size(), kCoreUnidrv), nullptr);
  }
  {
    std::vector<BYTE> b = good;
    PutDword(b, kPublic + 20, 65);  // claims one byte beyond dmDriverExtra
    EXPECT_EQ(LocatePluginSection(b.data(), b.size(), kCoreUnidrv), nullptr);
  }
  {
    std::vector<BYTE> b = good;
    PutWord(b, kPublic + 8, 20 + 64 - 27);  // header would cross the end
    EXPECT_EQ(LocatePluginSection(b.data(), b.size(), kCoreUnidrv), nullptr);
    PutWord(b, kPublic + 8, 0xFFFF);  // core part longer than the DEVMODE
    EXPECT_EQ(LocatePluginSection(b.data(), b.size(), kCoreUnidrv), nullptr);
  }
  {
    std::vector<BYTE> b = good;
    // dmDriverExtra larger than the buffer actually given.
    reinterpret_cast<DEVMODEW*>(b.data())->dmDriverExtra = 20 + 64 + 1;
    EXPECT_EQ(LocatePluginSection(b.data(), b.size(), kCoreUnidrv), nullptr);
    // dmSize too small to hold the DEVMODE's own size fields.
    std::vector<BYTE> c = good;
    reinterpret_cast<DEVMODEW*>(c.data())->dmSize = 70;
    EXPECT_EQ(LocatePluginSection(c.data(), c.size(), kCoreUnidrv), nullptr);
    EXPECT_EQ(LocatePluginSection(good.data(), 71, kCoreUnidrv), nullptr);
  }
}

TEST(PluginDevmodeSection, VersionIsPackedFromItsText) {
  // "6.4.5.1" has no dot after its fourth number, so the low word stays 0;
  // every call answers the same value.
  EXPECT_EQ(PackPluginVersion("6.4.5.1"), 0x64050000u);
  for (int call = 0; call < 2; ++call) EXPECT_EQ(GetPluginVersion(), 0x64050000u) << "call " << call;
  EXPECT_EQ(PackPluginVersion("6.4.5.1."), 0x64050001u);  // a fourth dot makes the fourth field count
  EXPECT_EQ(PackPluginVersion("6.4.5"), 0x64000000u);    // the build needs its dot too
  EXPECT_EQ(PackPluginVersion("1.2.3.4.5"), 0x12030004u);
  EXPECT_EQ(PackPluginVersion(nullptr), 0u);
}

TEST(PluginDevmodeSection, OnlyTheHighWordMustMatch) {
  const DWORD v = GetPluginVersion();
  EXPECT_TRUE(IsCompatiblePluginVersion(v, v | 0xFFFF));
  EXPECT_FALSE(IsCompatiblePluginVersion(v, v + 0x10000));    // build
  EXPECT_FALSE(IsCompatiblePluginVersion(v, v + 0x1000000));  // minor
  EXPECT_FALSE(IsCompatiblePluginVersion(v, 0x74050000));     // major
}

TEST(PluginDevmodeSection, StoredDefaultNeedsOneDataByteAndACompatibleVersion) {
  std::vector<BYTE> stored(29, 0);
  PutDword(stored, 0, 29);
  PutDword(stored, 4, kPluginDevmodeSignature);
  PutDword(stored, 8, GetPluginVersion() | 0x1234);
  EXPECT_TRUE(IsUsableStoredDefault(stored.data(), 29));
  EXPECT_FALSE(IsUsableStoredDefault(stored.data(), 28));
  EXPECT_FALSE(IsUsableStoredDefault(nullptr, 29));
  PutDword(stored, 8, GetPluginVersion() + 0x10000);
  EXPECT_FALSE(IsUsableStoredDefault(stored.data(), 29));
}

TEST(PluginDevmodeSection, ExactReadersWantSignatureVersionAndSize) {
  PluginDevmodeHeader h{};
  WriteNewPluginHeader(&h, 40);
  EXPECT_TRUE(IsCurrentPluginSection(&h, 40));
  EXPECT_FALSE(IsCurrentPluginSection(&h, 41));
  h.version |= 1;
  EXPECT_FALSE(IsCurrentPluginSection(&h, 40));
  EXPECT_FALSE(IsCurrentPluginSection(nullptr, 40));
}

TEST(PluginDevmodeSection, HeaderWriters) {
  compat::testing::TestSystem system;
  system->setLocale({49, 0, DMPAPER_A4, 0x0407});
  BYTE bytes[kPluginDevmodeHeaderSize];
  std::memset(bytes, 0xAB, sizeof bytes);
  auto* h = reinterpret_cast<PluginDevmodeHeader*>(bytes);
  WriteNewPluginHeader(h, 100);
  const BYTE expected[24] = {100, 0, 0, 0, 0x46, 0x50, 0x50, 0x4B, 0, 0, 0x05, 0x64,
                             100, 0, 0, 0, 0x46, 0x50, 0x50, 0x4B, 0, 0, 0x05, 0x64};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  EXPECT_EQ(bytes[24], 1);     // initial
  EXPECT_EQ(bytes[25], 0);     // A4 locale
  EXPECT_EQ(bytes[26], 0xAB);  // reserved bytes untouched
  EXPECT_EQ(bytes[27], 0xAB);

  // A merge rewrites sizes, signatures and versions but keeps the flags.
  h->initialFlag = 0;
  h->letterLocaleFlag = 1;
  h->versionCopy = 0;
  RewritePluginHeader(h, 120);
  EXPECT_EQ(h->size, 120u);
  EXPECT_EQ(h->sizeCopy, 120u);
  EXPECT_EQ(h->versionCopy, GetPluginVersion());
  EXPECT_EQ(h->initialFlag, 0);
  EXPECT_EQ(h->letterLocaleFlag, 1);
}

TEST(PluginDevmodeSection, LetterLocaleFlag) {
  compat::testing::TestSystem system;
  system->setLocale({1, 1, DMPAPER_LETTER, 0x0409});
  EXPECT_EQ(IsLetterLocale(), 1);
  PluginDevmodeHeader h{};
  WriteNewPluginHeader(&h, 28);
  EXPECT_EQ(h.letterLocaleFlag, 1);
  system->setLocale({49, 0, DMPAPER_A4, 0x0407});
  EXPECT_EQ(IsLetterLocale(), 0);
  system->setLocale({1, 1, DMPAPER_LEGAL, 0x0409});
  EXPECT_EQ(IsLetterLocale(), 0);
  system->setLocale({1, 1, 11, 0x0409});  // "11" does not fit two units: the call fails
  EXPECT_EQ(IsLetterLocale(), 0);
}

}  // namespace
}  // namespace Kppf
