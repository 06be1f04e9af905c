#include "framework/platform/resource_handler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

const std::u16string kDriverDir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
const std::u16string kFolder = kDriverDir + u"\\";  // as the description's base folder ends

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("KP_SOURCE_DIR");
  return dir ? dir : ".";
}

// A resource module with a string table of (id, text) pairs and more lines.
std::string Module(std::initializer_list<std::pair<int, std::string>> strings, const std::string& more = "") {
  std::string text = "KPRESOURCE 1\nSTRINGTABLE\n";
  for (const auto& [id, s] : strings) text += std::to_string(id) + " \"" + s + "\"\n";
  return text + "END\n" + more;
}

class ResourceHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { CResourceAccess::ResetForTesting(); }
  void TearDown() override { CResourceAccess::ResetForTesting(); }

  void Place(const std::u16string& name, const std::string& text) {
    WriteHostFile(sys_.Host(kDriverDir + u"\\" + name), text);
  }

  // A description built from source text placed in the driver directory.
  std::unique_ptr<CDeviceDescription_PlugIn_bin> Description(const std::string& text,
                                                            const std::u16string& name = u"test.dxd") {
    Place(name, text);
    CDxdTree tree(kDriverDir + u"\\" + name);
    DeviceDescriptionBinary binary;
    EXPECT_TRUE(binary.Build(tree));
    auto description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::move(binary));
    description->SetBaseDirectory(kDriverDir + u"\\" + name);
    return description;
  }

  compat::testing::TestSystem sys_;
};

TEST_F(ResourceHandlerTest, ListIsSearchedInOrderWithTrimmedPieces) {
  Place(u"a.dll", Module({{1, "A1"}, {3, ""}}));
  Place(u"b.dll", Module({{1, "B1"}, {2, "B2"}, {3, "B3"}}));
  CResourceHandler handler(kFolder);
  struct Case {
    std::u16string list;
    UINT id;
    bool found;
    std::u16string text;
  };
  const Case cases[] = {
      {u" a.dll , b.dll", 2, true, u"B2"},  // only in the second
      {u" a.dll , b.dll", 1, true, u"A1"},  // the first one wins
      {u"b.dll,a.dll", 1, true, u"B1"},
      {u"a.dll,b.dll", 3, true, u"B3"},  // an empty string counts as missing
      {u",, b.dll", 2, true, u"B2"},     // empty pieces are tried and fail
      {u"missing.dll,b.dll", 2, true, u"B2"},
      {u"a.dll , b.dll", 4, false, u"untouched"},
      {u"", 1, false, u"untouched"},
      {u"a.dll;b.dll", 2, false, u"untouched"},
  };
  for (const auto& c : cases) {
    std::u16string text = u"untouched";
    EXPECT_EQ(handler.LoadString(c.list, c.id, text), c.found) << WideToUtf8(c.list) << " " << c.id;
    EXPECT_EQ(text, c.text) << WideToUtf8(c.list) << " " << c.id;
  }
}

TEST_F(ResourceHandlerTest, LoadStringAsksTheModuleOfEachPieceThroughTheVirtualLookup) {
  Place(u"b.dll", Module({{2, "B2"}}));
  struct Recording : CResourceHandler {
    using CResourceHandler::CResourceHandler;
    HMODULE FindResourceModule(const std::u16string& list, UINT id, LPCWSTR type) override {
      asked.push_back(list);
      ids.push_back(id);
      return CResourceHandler::FindResourceModule(list, id, type);
    }
    std::vector<std::u16string> asked;
    std::vector<UINT> ids;
  } handler(kFolder);
  std::u16string text;
  ASSERT_TRUE(handler.LoadString(u" a.dll ,, b.dll , c.dll", 2, text));
  EXPECT_EQ(handler.asked, (std::vector<std::u16string>{u"a.dll", u"", u"b.dll"}));
  EXPECT_EQ(handler.ids, (std::vector<UINT>{0, 0, 0}));
}

TEST_F(ResourceHandlerTest, FindResourceModuleWantsTheResourceUnlessTheIdIsZero) {
  Place(u"a.dll", Module({{1, "A"}}, "RESOURCE RCDATA 7 TEXT \"a\"\n"));
  Place(u"b.dll", Module({{1, "B"}}, "RESOURCE BITMAP 24257 HEX\n00\nEND\nRESOURCE RCDATA 5 TEXT \"b\"\n"));
  Place(u"bad.dll", "KPRESOURCE 1\nnonsense\n");
  CResourceHandler handler(kFolder);
  IResourceHandler& api = handler;
  const std::u16string list = u"missing.dll, bad.dll, a.dll, b.dll";
  HMODULE a = api.FindResourceModule(list, 0, RT_BITMAP);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(FindResourceW(a, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);  // it is a.dll
  HMODULE b = api.FindResourceModule(list, 24257, RT_BITMAP);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_NE(FindResourceW(b, MAKEINTRESOURCEW(5), RT_RCDATA), nullptr);
  EXPECT_EQ(api.FindResourceModule(list, 0x10000 + 24257, RT_BITMAP), b);  // the low 16 bits count
  EXPECT_EQ(api.FindResourceModule(list, 7, RT_RCDATA), a);
  EXPECT_EQ(api.FindResourceModule(list, 24257, RT_ICON), nullptr);
  EXPECT_EQ(api.FindResourceModule(list, 0x10000, RT_BITMAP), nullptr);
  EXPECT_EQ(api.FindResourceModule(u"missing.dll, bad.dll", 0, RT_BITMAP), nullptr);
}

TEST_F(ResourceHandlerTest, AFailedLoadIsNeverRetried) {
  CResourceHandler handler(kFolder);
  std::u16string text;
  EXPECT_FALSE(handler.LoadString(u"late.dll", 1, text));
  Place(u"late.dll", Module({{1, "now here"}}));
  EXPECT_FALSE(handler.LoadString(u"late.dll", 1, text));
  EXPECT_EQ(CResourceAccess::Instance().GetModule(u"late.dll"), nullptr);
  // Not even from a new handler or after the folder changes.
  CResourceHandler other(kFolder);
  other.SetResourceFolder(kDriverDir);
  EXPECT_FALSE(other.LoadString(u"late.dll", 1, text));
  // Names are compared as requested: another spelling is another entry.
  EXPECT_TRUE(other.LoadString(u"LATE.DLL", 1, text));
  EXPECT_EQ(text, u"now here");
}

TEST_F(ResourceHandlerTest, LoadedModulesStayCachedAndAreFreedByTheCache) {
  Place(u"a.dll", Module({{1, "A"}}));
  CResourceHandler handler(kFolder);
  HMODULE a = handler.FindResourceModule(u"a.dll", 0, RT_STRING);
  ASSERT_NE(a, nullptr);
  handler.SetResourceFolder(u"C:\\elsewhere\\");
  EXPECT_EQ(handler.FindResourceModule(u"a.dll", 0, RT_STRING), a);  // cached under its name
  const std::u16string path = kDriverDir + u"\\a.dll";
  EXPECT_EQ(GetModuleHandleW(path.c_str()), a);
  CResourceAccess::ResetForTesting();  // what the cache's destruction does at exit
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(ResourceHandlerTest, TheFolderOfTheLastHandlerWins) {
  Place(u"one.dll", Module({{1, "one"}}));
  Place(u"two.dll", Module({{1, "two"}}));
  CResourceHandler first(kFolder);
  CResourceHandler second(u"C:\\other\\");
  EXPECT_EQ(CResourceAccess::Instance().Folder(), u"C:\\other\\");
  std::u16string text;
  EXPECT_FALSE(first.LoadString(u"one.dll", 1, text));  // looked for below C:\other
  CResourceHandler third(kFolder);
  EXPECT_TRUE(second.LoadString(u"two.dll", 1, text));
  EXPECT_EQ(text, u"two");
}

TEST_F(ResourceHandlerTest, LongStringsAreCutTo8191Units) {
  const std::string longText(9000, 'x');
  Place(u"a.dll", Module({{1, longText}, {2, std::string(8191, 'y')}}));
  CResourceHandler handler(kFolder);
  std::u16string text;
  ASSERT_TRUE(handler.LoadString(u"a.dll", 1, text));
  EXPECT_EQ(text, std::u16string(8191, u'x'));
  ASSERT_TRUE(handler.LoadString(u"a.dll", 2, text));
  EXPECT_EQ(text.size(), 8191u);
}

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

TEST_F(ResourceHandlerTest, DefaultStringsComeFromTheDescriptionsList) {
  Place(u"model.dll", Module({{5, "model five"}}));
  Place(u"shared.dll", Module({{5, "shared five"}, {6, "shared six"}}));
  auto description = Description(kDescription);
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string text;
  ASSERT_TRUE(handler.LoadDefaultString(description.get(), 5, text));
  EXPECT_EQ(text, u"model five");
  ASSERT_TRUE(handler.LoadDefaultString(description.get(), 6, text));
  EXPECT_EQ(text, u"shared six");
  EXPECT_FALSE(handler.LoadDefaultString(description.get(), 7, text));

  std::u16string list;
  EXPECT_TRUE(GetDefaultResourceDllList(description.get(), u"Layout", list));
  EXPECT_EQ(list, u"lay.dll");
  EXPECT_FALSE(GetDefaultResourceDllList(description.get(), u"Bitmap", list));
  EXPECT_EQ(list, u"lay.dll");
}

TEST_F(ResourceHandlerTest, DefaultListsAreReadOncePerProcess) {
  auto first = Description(kDescription);
  auto other = Description(
      "*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: S\n{\n*Name: \"other.dll\"\n}\n}\n", u"other.dxd");
  std::u16string list;
  ASSERT_TRUE(GetDefaultResourceDllList(first.get(), u"String", list));
  EXPECT_EQ(list, u"model.dll , shared.dll");
  ASSERT_TRUE(GetDefaultResourceDllList(other.get(), u"String", list));
  EXPECT_EQ(list, u"model.dll , shared.dll");  // never refreshed
  EXPECT_TRUE(GetDefaultResourceDllList(nullptr, u"String", list));
  // A kind that was not read yet still needs a description that names it.
  EXPECT_FALSE(GetDefaultResourceDllList(other.get(), u"Layout", list));
  EXPECT_TRUE(GetDefaultResourceDllList(first.get(), u"Layout", list));
}

TEST_F(ResourceHandlerTest, AMissingSetupFailsAndIsTriedAgain) {
  Place(u"shared.dll", Module({{6, "shared six"}}));
  Place(u"model.dll", Module({}));
  auto bare = Description("*ModelName: \"Bare\"\n", u"bare.dxd");
  CResourceHandler handler(kFolder);
  std::u16string text = u"untouched";
  EXPECT_FALSE(handler.LoadDefaultString(bare.get(), 6, text));
  EXPECT_FALSE(handler.LoadDefaultString(nullptr, 6, text));
  EXPECT_EQ(text, u"untouched");
  auto full = Description(kDescription);
  EXPECT_TRUE(handler.LoadDefaultString(full.get(), 6, text));
  EXPECT_EQ(text, u"shared six");
}

TEST_F(ResourceHandlerTest, ReadResourceDllNameNeedsEveryNode) {
  struct Case {
    const char* text;
    bool found;
  };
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
    EXPECT_EQ(list, c.found ? u"x.dll" : u"untouched") << c.text;
  }
  std::u16string list;
  EXPECT_FALSE(ReadResourceDllName(nullptr, "*DefaultStringDLL:", list));
}

TEST_F(ResourceHandlerTest, NamesAreDecodedFromUtf8) {
  Place(u"\u00e9t\u00e9.dll", Module({{1, "summer"}}));
  auto description =
      Description("*DefaultStringDLL: S\n*Feature: RESDLL\n{\n*Option: S\n{\n*Name: \"\xc3\xa9t\xc3\xa9.dll\"\n}\n}\n");
  CResourceHandler handler(description->GetBaseDirectory());
  std::u16string text;
  ASSERT_TRUE(handler.LoadDefaultString(description.get(), 1, text));
  EXPECT_EQ(text, u"summer");
}

TEST(TrimSpacesTest, RemovesOnlyOuterSpaces) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u" a.dll ", u"a.dll"}, {u"a b", u"a b"}, {u"   ", u""}, {u"", u""}, {u"\ta\t", u"\ta\t"}, {u"  x", u"x"},
  };
  for (const auto& [in, out] : cases) {
    std::u16string text = in;
    TrimSpaces(text);
    EXPECT_EQ(text, out) << WideToUtf8(in);
  }
}

TEST_F(ResourceHandlerTest, ConcurrentUsersShareOneModule) {
  Place(u"a.dll", Module({{1, "A"}}));
  Place(u"b.dll", Module({{2, "B"}}));
  CResourceHandler handler(kFolder);
  std::vector<std::thread> threads;
  std::vector<HMODULE> seen(8);
  std::vector<int> failures(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::u16string text;
        if (!handler.LoadString(u"a.dll,b.dll", 2, text) || text != u"B") ++failures[t];
        seen[t] = handler.FindResourceModule(u"a.dll,b.dll", 0, RT_STRING);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(failures[t], 0);
    EXPECT_EQ(seen[t], seen[0]);
  }
  EXPECT_NE(seen[0], nullptr);
}

// The sample model's modules, installed from the source tree the way the
// driver package installs them.
TEST_F(ResourceHandlerTest, SampleModelStringsOverrideInListOrder) {
  const auto sample = SourceDir() / "data" / "sample";
  for (const char* file : {"KPSAMPLE.dxd", "KPSAMPLE_PAPER.dxi", "KPSMPRES.DLL", "KPSAMPLE.DLL"}) {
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
    std::u16string text;
    EXPECT_TRUE(handler.LoadDefaultString(&description, id, text)) << id;
    EXPECT_EQ(text, want) << id;
  }
  HMODULE shared = handler.FindResourceModule(list, 24257, RT_BITMAP);
  ASSERT_NE(shared, nullptr);
  HRSRC bitmap = FindResourceW(shared, MAKEINTRESOURCEW(24257), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(SizeofResource(shared, bitmap), 44u);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(shared, bitmap)));
  EXPECT_EQ(bytes[0], 40);  // a BITMAPINFOHEADER
  EXPECT_EQ(bytes[14], 24);
  EXPECT_NE(handler.FindResourceModule(list, 0, RT_BITMAP), shared);  // the first that loads: KPSMPRES.DLL
}

}  // namespace
}  // namespace Kppf
