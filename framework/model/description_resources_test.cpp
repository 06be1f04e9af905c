/*
 * Checks how default module lists are found in a description, kept for the process and used to
 * load strings. Most tests write description text and small resource modules into the driver
 * directory, build the binary form, and query it through a resource handler; the last one uses the
 * sample model's real files. The list cache is shared state: several expectations hold only if no
 * list of that kind was kept before the test began, and the order of calls inside a test decides
 * which description fills it.
 */
#include "framework/model/description_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "compat/testing/test_system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/resource_module_fixture.h"
#include "compat/testing/source_tree.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;
using testing::ResourceModule;

const std::u16string& kDriverDir = testing::kResourceDriverDir;
const std::u16string kFolder = kDriverDir + u"\\";  // as the description's base folder ends

using compat::testing::SourceDir;

// Builds descriptions the long way, from source text through the parsed tree to the binary form,
// so the lookups run on the same node layout that a real description has.
class DescriptionResourcesTest : public testing::ResourceModuleTest {
 protected:
  // A description built from source text placed in the driver directory.
  std::unique_ptr<CDeviceDescription_PlugIn_bin> Description(const std::string& text,
                                                            const std::u16string& name = u"test.dxd") {
    Place(name, text);
    CDxdTree tree(kDriverDir + u"\\" + name);
    DeviceDescriptionBinary binary;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_TRUE(binary.Build(tree));
    auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(binary));
    description->SetBaseDirectory(kDriverDir + u"\\" + name);
    return description;
  }
};

// The options stand in the opposite order to the keywords, so a lookup that took the first option
// instead of matching its value would return "lay.dll" for the strings. The blanks around the
// comma are part of the list text, and the handler has to cope with them when it splits the names.
constexpr char kDescription[] =
    "*ModelName: \"Test\"\n"
    "*DefaultStringDLL: Strings\n"
    "*DefaultLayoutDLL: Layout\n"
    "*Feature: RESDLL\n"
    "{\n"
    "    *Option: Layout\n"
    "    {\n"
    "        *Name: \"lay.dll\"\n"
    "    }\n"
    "    *Option: Strings\n"
    "    {\n"
    "        *Name: \"model.dll , shared.dll\"\n"
    "    }\n"
    "}\n";

// String 5 is in both modules, so list order decides and "model five" wins. String 6 is only in
// the second module and shows that the search goes on past the first; 7 is in neither and fails.
TEST_F(DescriptionResourcesTest, DefaultStringsComeFromTheDescriptionsList) {
  Place(u"model.dll", ResourceModule({{5, "model five"}}));
  Place(u"shared.dll", ResourceModule({{5, "shared five"}, {6, "shared six"}}));
  auto description = Description(kDescription);
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string text;
  ASSERT_TRUE(LoadDefaultString(handler, description.get(), 5, text));
  EXPECT_EQ(text, u"model five");
  ASSERT_TRUE(LoadDefaultString(handler, description.get(), 6, text));
  EXPECT_EQ(text, u"shared six");
  EXPECT_FALSE(LoadDefaultString(handler, description.get(), 7, text));

  std::u16string list;
  EXPECT_TRUE(GetDefaultResourceDllList(description.get(), u"Layout", list));
  EXPECT_EQ(list, u"lay.dll");
  EXPECT_FALSE(GetDefaultResourceDllList(description.get(), u"Bitmap", list));
  // An unknown kind is refused before the list is written, so the previous result is still there.
  EXPECT_EQ(list, u"lay.dll");
}

TEST_F(DescriptionResourcesTest, DefaultListsAreReadOncePerProcess) {
  auto first = Description(kDescription);
  // Names a string list of its own but no layout list; the checks below depend on both.
  auto other = Description(
      "*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: S\n{\n*Name: \"other.dll\"\n}\n}\n", u"other.dxd");
  std::u16string list;
  ASSERT_TRUE(GetDefaultResourceDllList(first.get(), u"String", list));
  EXPECT_EQ(list, u"model.dll , shared.dll");
  ASSERT_TRUE(GetDefaultResourceDllList(other.get(), u"String", list));
  EXPECT_EQ(list, u"model.dll , shared.dll");  // never refreshed
  // The kept list answers before the description is looked at, so null is accepted here.
  EXPECT_TRUE(GetDefaultResourceDllList(nullptr, u"String", list));
  // A kind that was not read yet still needs a description that names it.
  EXPECT_FALSE(GetDefaultResourceDllList(other.get(), u"Layout", list));
  // The failed layout request above kept nothing, so the first description can still supply the
  // list.
  EXPECT_TRUE(GetDefaultResourceDllList(first.get(), u"Layout", list));
}

TEST_F(DescriptionResourcesTest, AMissingSetupFailsAndIsTriedAgain) {
  Place(u"shared.dll", ResourceModule({{6, "shared six"}}));
  // A module without strings: the lookup of 6 has to pass over it and reach shared.dll.
  Place(u"model.dll", ResourceModule({}));
  auto bare = Description("*ModelName: \"Bare\"\n", u"bare.dxd");
  CResourceHandler handler(kFolder);
  std::u16string text = u"untouched";
  // Needs an empty cache: with a string list already kept, even the bare description would find
  // string 6.
  EXPECT_FALSE(LoadDefaultString(handler, bare.get(), 6, text));
  EXPECT_FALSE(LoadDefaultString(handler, nullptr, 6, text));
  EXPECT_EQ(text, u"untouched");
  auto full = Description(kDescription);
  // Succeeds only because neither failure above left an entry in the cache.
  EXPECT_TRUE(LoadDefaultString(handler, full.get(), 6, text));
  EXPECT_EQ(text, u"shared six");
}

// Calls the uncached reader directly. Through GetDefaultResourceDllList the list kept by the first
// case would answer for all the later ones.
TEST_F(DescriptionResourcesTest, ReadResourceDllNameNeedsEveryNode) {
  struct Case {
    const char* text;
    bool found;
  };
  // The first case is complete and each later one breaks a single link of the chain: the keyword,
  // the feature name, the option name, the "*Name:" key, and the option's place in the tree.
  // "RESDLLX" also shows that a matching prefix is not enough.
  const Case cases[] = {
      {"*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: S\n{\n*Name: \"x.dll\"\n}\n}\n", true},
      {"*Feature: RESDLL\n{\n*Option: S\n{\n*Name: \"x.dll\"\n}\n}\n", false},
      {"*DefaultStringDLL: S\n*Feature: RESDLLX\n{\n*Option: S\n{\n*Name: \"x.dll\"\n}\n}\n", false},
      {"*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: T\n{\n*Name: \"x.dll\"\n}\n}\n", false},
      {"*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: S\n{\n*Value: \"x.dll\"\n}\n}\n", false},
      // The option is looked up inside RESDLL, not at the top level.
      {"*DefaultStringDLL: S\n*Option: S\n{\n*Name: \"x.dll\"\n}\n*Feature: RESDLL\n{\n}\n", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto description = Description(c.text, u"case" + Utf8ToWide(std::to_string(n++)) + u".dxd");
    std::u16string list = u"untouched";
    EXPECT_EQ(ReadResourceDllName(description.get(), "*DefaultStringDLL:", list), c.found) << c.text;
    // A failed read must leave the caller's list alone, hence the marker text.
    EXPECT_EQ(list, c.found ? u"x.dll" : u"untouched") << c.text;
  }
  std::u16string list;
  EXPECT_FALSE(ReadResourceDllName(nullptr, "*DefaultStringDLL:", list));
}

// The bytes c3 a9 are one character, U+00E9. Widened byte by byte they would become two, and the
// name would no longer match the placed module. The hex escapes end properly only because "t" and
// "." are not hex digits.
TEST_F(DescriptionResourcesTest, NamesAreDecodedFromUtf8) {
  Place(u"\u00e9t\u00e9.dll", ResourceModule({{1, "summer"}}));
  auto description =
      Description("*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: S\n{\n*Name: \"\xc3\xa9t\xc3\xa9.dll\"\n}\n}\n");
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string text;
  ASSERT_TRUE(LoadDefaultString(handler, description.get(), 1, text));
  EXPECT_EQ(text, u"summer");
}

// The sample model's modules, installed from the source tree the way the
// driver package installs them.
TEST_F(DescriptionResourcesTest, SampleModelStringsOverrideInListOrder) {
  const auto sample = SourceDir() / "data" / "sample";
  for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSAMPLE_MARGINS.dxi", "KPSMPRES.DLL", "KPSAMPLE.DLL"}) {
    const std::string bytes = ReadHostFile(sample / file);
    ASSERT_FALSE(bytes.empty()) << (sample / file);
    WriteHostFile(sys_.Host(kDriverDir + u"\\" + Utf8ToWide(file)), bytes);
  }
  CDxdTree tree(kDriverDir + u"\\KPSAMPLE.dxd");
  DeviceDescriptionBinary binary;
  ASSERT_TRUE(binary.Build(tree));
  CDeviceDescription_PlugIn_bin description(std::move(binary));
  description.SetBaseDirectory(kDriverDir + u"\\KPSAMPLE.dxd");

  CResourceHandler handler(description.GetBaseDirectory());
  std::u16string list;
  ASSERT_TRUE(GetDefaultResourceDllList(&description, u"String", list));
  EXPECT_EQ(list, u"KPSMPRES.DLL,KPSAMPLE.DLL");
  const std::pair<UINT, std::u16string> cases[] = {
      {1000, u"Duplex Printing"},  // the model-specific module overrides
      {1001, u"Paper Size"},       // only in the shared one
      {2040, u"Automatic Tray Selection"},
      {2043, u"Multi-Purpose Tray"},
      {2042, u"Tray 2"},
      {2031, u"1200 dpi"},
  };
  for (const auto& [id, want] : cases) {
    // Declared inside the loop, so text from an earlier id cannot pass for the result of a failed
    // lookup.
    std::u16string text;
    EXPECT_TRUE(LoadDefaultString(handler, &description, id, text)) << id;
    EXPECT_EQ(text, want) << id;
  }
  // The search yields the module that holds the bitmap, not the bitmap itself, so the resource is
  // looked up again in that module.
  HMODULE shared = handler.FindResourceModule(list, 24257, RT_BITMAP);
  ASSERT_NE(shared, nullptr);
  HRSRC bitmap = FindResourceW(shared, MAKEINTRESOURCEW(24257), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  // 40 bytes of header leave 4 for pixels, the size of one 24-bit pixel's row padded to a multiple
  // of four bytes.
  EXPECT_EQ(SizeofResource(shared, bitmap), 44u);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(shared, bitmap)));
  EXPECT_EQ(bytes[0], 40);  // a BITMAPINFOHEADER
  // Offset 14 is the low byte of biBitCount, after three 4-byte fields and the 2-byte plane count.
  EXPECT_EQ(bytes[14], 24);
  EXPECT_NE(handler.FindResourceModule(list, 0, RT_BITMAP), shared);  // the first that loads: KPSMPRES.DLL
}

}  // namespace
}  // namespace Kppf
