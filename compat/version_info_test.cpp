/*
 * Checks how version blocks are queried, validated and read out of modules. Blocks are built in
 * memory from one sample, then either passed straight to the query and check functions, damaged at
 * chosen byte offsets first, or registered as the resource of a fake module and read back through
 * the file calls. The hard-coded offsets depend on the block's layout: a header, a key, padding,
 * then the fixed part. A damaged block must fail the check and the query alike.
 */
#include "compat/version_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/module.h"
#include "compat/testing/resource.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/testing/version_block.h"

namespace {

using compat::testing::BuildVersionBlock;
using compat::testing::VersionBlockSpec;

VersionBlockSpec Sample() {
  VersionBlockSpec spec;
  spec.productVersionMS = 0x00030002;
  spec.productVersionLS = 0x00010000;
  spec.tables = {{u"040904b0", {{u"ProductVersion", u"3.2.1.0"}, {u"LegalCopyRight", u"(c) Example"},
                                {u"Comments", u""}}}};
  spec.translations = {{0x0409, 0x04b0}};
  return spec;
}

// The unit of `length` depends on the path asked: bytes for the fixed part and the translation (4
// for one pair), but UTF-16 units with the NUL for a text.
struct Answer {
  bool ok = false;
  const BYTE* at = nullptr;
  UINT length = 0;
};
Answer Query(const std::vector<BYTE>& block, const char16_t* path) {
  Answer a;
  // Starts null so that a failed query which writes nothing leaves `at` null rather than
  // indeterminate.
  LPVOID buffer = nullptr;
  a.ok = VerQueryValueW(block.data(), path, &buffer, &a.length);
  a.at = static_cast<const BYTE*>(buffer);
  return a;
}

TEST(VersionQueryTest, AnswersTheFixedPartTheTranslationAndTexts) {
  const std::vector<BYTE> block = BuildVersionBlock(Sample());
  Answer fixed = Query(block, u"\\");
  ASSERT_TRUE(fixed.ok);
  ASSERT_EQ(fixed.length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  // Copied out because `at` is a plain byte pointer; memcpy needs neither alignment nor a cast to
  // the structure.
  std::memcpy(&info, fixed.at, sizeof(info));
  EXPECT_EQ(info.dwProductVersionMS, 0x00030002u);
  EXPECT_EQ(info.dwProductVersionLS, 0x00010000u);

  Answer translation = Query(block, u"\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation.ok);
  ASSERT_EQ(translation.length, 4u);
  // Each half of the pair is a little-endian WORD: bytes 09 04 give 0x09 | 0x04 << 8 = 0x0409.
  EXPECT_EQ(translation.at[0] | (translation.at[1] << 8), 0x0409);
  EXPECT_EQ(translation.at[2] | (translation.at[3] << 8), 0x04b0);

  // Keys compare without case; the length counts the NUL.
  Answer text = Query(block, u"\\StringFileInfo\\040904B0\\legalcopyright");
  ASSERT_TRUE(text.ok);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.at)), u"(c) Example");
  EXPECT_EQ(text.length, 12u);
  // An empty value is an empty text inside the block.
  Answer empty = Query(block, u"\\StringFileInfo\\040904b0\\Comments");
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.length, 1u);
  // These bounds require a pointer into the block itself; a pointer to some static empty string
  // would fail them.
  EXPECT_GE(empty.at, block.data());
  EXPECT_LT(empty.at, block.data() + block.size());
  EXPECT_EQ(empty.at[0] | (empty.at[1] << 8), 0);
}

TEST(VersionQueryTest, PathsTheBlockDoesNotHoldAreNotFound) {
  VersionBlockSpec spec = Sample();
  spec.translations.clear();
  const std::vector<BYTE> block = BuildVersionBlock(spec);
  // Each path fails at a different step: no VarFileInfo answer once the translations are cleared,
  // a table for another language, an unknown name, and a name one letter short, which shows that a
  // prefix is no match.
  for (const char16_t* path : {u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040704b0\\ProductVersion",
                               u"\\StringFileInfo\\040904b0\\Missing", u"\\StringFileInfo\\040904b0\\ProductVersio"}) {
    // Cleared in each round, or the code left by the previous path would satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(Query(block, path).ok) << std::string(path, path + std::char_traits<char16_t>::length(path));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  LPVOID buffer = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &buffer, &length));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Each way a block can break a rule is refused whole, with where.
TEST(VersionBlockCheckTest, RefusesMalformedBlocks) {
  const std::vector<BYTE> good = BuildVersionBlock(Sample());
  auto with = [&](size_t offset, std::vector<BYTE> bytes) {
    std::vector<BYTE> copy = good;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(offset));
    return copy;
  };
  const WORD size = static_cast<WORD>(good.size());
  // The StringFileInfo node starts after the root's header, key and fixed part.
  const size_t strings = 6 + 32 + 2 + 52;  // header, "VS_VERSION_INFO" + NUL, padding, fixed part
  struct Case {
    const char* name;
    std::vector<BYTE> block;
    const char* error;
  };
  // Only the bytes are cut to 40; the root's length field still gives the full size.
  std::vector<BYTE> truncated(good.begin(), good.begin() + 40);
  std::vector<BYTE> keyOpen = good;
  // Bytes 6 to 37 are the root's 16 key units, NUL included. Overwriting them all and ending the
  // node at 38 leaves no NUL anywhere for the key to stop at.
  for (size_t i = 6; i < 38; ++i) keyOpen[i] = 'A';
  keyOpen.resize(38);
  keyOpen[0] = 38;
  keyOpen[1] = 0;
  // The patches hit the root's header fields: length at offset 0, value length at 2, type at 4. A
  // length of 4 is below the 6-byte header, 7 covers the header but not the key, and 0x0FFF as
  // value length runs past the node. The child at offset 92 is given the whole block's size,
  // though 92 bytes of it are already used.
  const std::vector<Case> cases = {
      {"shorter than a header", {1, 0, 0}, "offset 0: block shorter than a node header"},
      {"root past the block", truncated, "offset 0: root node longer than the block"},
      {"root shorter than its header", with(0, {4, 0}), "offset 0: node header past its parent"},
      {"root shorter than its key", with(0, {7, 0}), "offset 0: node shorter than its header and key"},
      {"child longer than its parent", with(strings, {static_cast<BYTE>(size), static_cast<BYTE>(size >> 8)}),
       "node longer than its parent"},
      {"key without NUL", keyOpen, "offset 0: key without its NUL"},
      {"value past its node", with(2, {0xFF, 0x0F}), "offset 0: value past its node"},
      {"bad type", with(4, {7, 0}), "offset 0: value type neither 0 nor 1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(compat::CheckVersionBlock(c.block.data(), c.block.size(), error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  // A text value whose units hold no NUL.
  VersionBlockSpec spec = Sample();
  std::vector<BYTE> block = BuildVersionBlock(spec);
  LPVOID buffer = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductVersion", &buffer, &length));
  const size_t nul = static_cast<const BYTE*>(buffer) - block.data() + 2 * (length - 1);
  block[nul] = 'x';
  std::string error;
  EXPECT_FALSE(compat::CheckVersionBlock(block.data(), block.size(), error));
  EXPECT_NE(error.find("text value without a NUL"), std::string::npos) << error;
  // The fixed part is untouched, yet its query fails too: one bad text anywhere makes the whole
  // block unusable.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &buffer, &length));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(VersionBlockCheckTest, TheRootNeedsAFixedPartForTheRootQuery) {
  std::vector<BYTE> block = BuildVersionBlock(Sample());
  // Offset 40 is 6 header bytes, 32 key bytes and 2 of padding. The check looks at structure only,
  // so it still passes; just the root query depends on the signature, and other paths keep
  // answering.
  block[40] ^= 0xFF;  // the signature's first byte
  std::string error;
  EXPECT_TRUE(compat::CheckVersionBlock(block.data(), block.size(), error)) << error;
  LPVOID buffer = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &buffer, &length));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &buffer, &length));
}

class FileVersionTest : public ::testing::Test {
 protected:
  // Returns the result because an ASSERT macro cannot be used in a function that returns a value;
  // callers wrap the call in ASSERT_TRUE to stop there.
  bool Add(const std::u16string& path, const std::string& body) {
    std::string error;
    const bool ok = compat::AddFakeResourceModule(sys_->modules(), path, "KPRESOURCE 1\n" + body, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  compat::testing::TestSystem sys_;
};

TEST_F(FileVersionTest, ReadsAModulesVersionResource) {
  const std::vector<BYTE> block = BuildVersionBlock(Sample());
  const std::u16string path = u"C:\\Windows\\System32\\kpcore.dll";
  ASSERT_TRUE(Add(path, compat::testing::VersionResourceText(block)));
  // A nonzero start value proves that the call writes the 0.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(size, block.size());
  std::vector<BYTE> copy(size);
  // One byte too few must be refused outright, not answered with a truncated block.
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size - 1, copy.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, copy.data()));
  EXPECT_EQ(copy, block);
  // The module was freed again.
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(FileVersionTest, ModulesWithoutOrWithABrokenVersionGiveNothing) {
  const std::u16string plain = u"C:\\Windows\\System32\\kpplain.dll";
  ASSERT_TRUE(Add(plain, "STRINGTABLE\n1 \"a\"\nEND\n"));
  EXPECT_EQ(GetFileVersionInfoSizeW(plain.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  const std::u16string broken = u"C:\\Windows\\System32\\kpbroken.dll";
  // The first WORD claims a length of 255 in a block of 6 bytes, so the size query already fails:
  // it validates the block before giving a size.
  ASSERT_TRUE(Add(broken, "RESOURCE VERSION 1 HEX\nff 00 00 00 00 00\nEND\n"));
  EXPECT_EQ(GetFileVersionInfoSizeW(broken.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\nothere.dll", nullptr), 0u);
  EXPECT_NE(GetLastError(), 0u);
}

}  // namespace
