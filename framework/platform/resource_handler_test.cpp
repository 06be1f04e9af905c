/*
 * Checks how lists of resource modules are searched, cached and shared. The tests place module
 * files in the driver directory, make a handler on that folder and look up strings or resources
 * through it. Handlers hold no modules of their own: each lookup ends in the one CResourceAccess
 * cache, where both a handle and a failed load stay under the requested name. A file therefore has
 * to be placed before its name is first asked for, unless the test is about that very failure.
 */
#include "framework/platform/resource_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/resource_module_fixture.h"

namespace Kppf {
namespace {

using testing::ResourceModule;

const std::u16string& kDriverDir = testing::kResourceDriverDir;
// GetModule adds a backslash of its own, so the path given to the loader has two in a row before
// the module name.
const std::u16string kFolder = kDriverDir + u"\\";  // as the description's base folder ends

using ResourceHandlerTest = testing::ResourceModuleTest;

TEST_F(ResourceHandlerTest, ListIsSearchedInOrderWithTrimmedPieces) {
  Place(u"a.dll", ResourceModule({{1, "A1"}, {3, ""}}));
  Place(u"b.dll", ResourceModule({{1, "B1"}, {2, "B2"}, {3, "B3"}}));
  CResourceHandler handler(kFolder);
  struct Case {
    std::u16string list;
    UINT id;
    bool found;
    std::u16string text;
  };
  // A semicolon does not separate, so "a.dll;b.dll" is a single name that fails to load. The empty
  // list still offers one empty piece, which fails as well.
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
    // The marker must survive a failed search, since LoadString assigns the text only once a
    // string has been read.
    std::u16string text = u"untouched";
    EXPECT_EQ(handler.LoadString(c.list, c.id, text), c.found) << WideToUtf8(c.list) << " " << c.id;
    EXPECT_EQ(text, c.text) << WideToUtf8(c.list) << " " << c.id;
  }
}

TEST_F(ResourceHandlerTest, LoadStringAsksTheModuleOfEachPieceThroughTheVirtualLookup) {
  Place(u"b.dll", ResourceModule({{2, "B2"}}));
  // LoadString reaches modules through the virtual FindResourceModule, one trimmed piece at a
  // time, so this override sees each request before passing it on.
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
  // The search stops at b.dll, which has string 2, so c.dll is not asked for. The piece between
  // the two commas arrives as an empty name.
  EXPECT_EQ(handler.asked, (std::vector<std::u16string>{u"a.dll", u"", u"b.dll"}));
  // Id 0 asks only for a module that loads; whether the string exists is left to LoadStringW.
  EXPECT_EQ(handler.ids, (std::vector<UINT>{0, 0, 0}));
}

TEST_F(ResourceHandlerTest, FindResourceModuleWantsTheResourceUnlessTheIdIsZero) {
  Place(u"a.dll", ResourceModule({{1, "A"}}, "RESOURCE RCDATA 7 TEXT \"a\"\n"));
  Place(u"b.dll", ResourceModule({{1, "B"}}, "RESOURCE BITMAP 24257 HEX\n00\nEND\nRESOURCE RCDATA 5 TEXT \"b\"\n"));
  // This file is present but its content does not load, so it must be passed over just like a
  // missing one.
  Place(u"bad.dll", "KPRESOURCE 1\nnonsense\n");
  CResourceHandler handler(kFolder);
  IResourceHandler& api = handler;
  const std::u16string list = u"missing.dll, bad.dll, a.dll, b.dll";
  // With id 0 the type is ignored: a.dll answers although it holds no bitmap.
  HMODULE a = api.FindResourceModule(list, 0, RT_BITMAP);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(FindResourceW(a, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);  // it is a.dll
  HMODULE b = api.FindResourceModule(list, 24257, RT_BITMAP);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_NE(FindResourceW(b, MAKEINTRESOURCEW(5), RT_RCDATA), nullptr);
  // 0x10000 + 24257 is 89793, and masking it with 0xFFFF gives 24257 again.
  EXPECT_EQ(api.FindResourceModule(list, 0x10000 + 24257, RT_BITMAP), b);  // the low 16 bits count
  EXPECT_EQ(api.FindResourceModule(list, 7, RT_RCDATA), a);
  // The id exists in b.dll, but as a bitmap, so asking for an icon finds nothing.
  EXPECT_EQ(api.FindResourceModule(list, 24257, RT_ICON), nullptr);
  // The full id is not 0, so the resource check does run, but its low 16 bits are 0 and neither
  // module has such a bitmap.
  EXPECT_EQ(api.FindResourceModule(list, 0x10000, RT_BITMAP), nullptr);
  EXPECT_EQ(api.FindResourceModule(u"missing.dll, bad.dll", 0, RT_BITMAP), nullptr);
}

TEST_F(ResourceHandlerTest, AFailedLoadIsNeverRetried) {
  CResourceHandler handler(kFolder);
  std::u16string text;
  EXPECT_FALSE(handler.LoadString(u"late.dll", 1, text));
  // The file arrives after null was cached for its name, so the lookup below is answered from the
  // map without asking the loader.
  Place(u"late.dll", ResourceModule({{1, "now here"}}));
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
  Place(u"a.dll", ResourceModule({{1, "A"}}));
  CResourceHandler handler(kFolder);
  HMODULE a = handler.FindResourceModule(u"a.dll", 0, RT_STRING);
  ASSERT_NE(a, nullptr);
  // The new folder has no effect on a.dll: the map is searched by name before a path is built.
  handler.SetResourceFolder(u"C:\\elsewhere\\");
  EXPECT_EQ(handler.FindResourceModule(u"a.dll", 0, RT_STRING), a);  // cached under its name
  const std::u16string path = kDriverDir + u"\\a.dll";
  EXPECT_EQ(GetModuleHandleW(path.c_str()), a);
  // The cache held the only reference to the module, so once it is freed the path no longer finds
  // a handle.
  CResourceAccess::ReleaseModules();  // what the cache's destruction does at exit
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(ResourceHandlerTest, TheFolderOfTheLastHandlerWins) {
  Place(u"one.dll", ResourceModule({{1, "one"}}));
  Place(u"two.dll", ResourceModule({{1, "two"}}));
  CResourceHandler first(kFolder);
  CResourceHandler second(u"C:\\other\\");
  EXPECT_EQ(CResourceAccess::Instance().Folder(), u"C:\\other\\");
  std::u16string text;
  // This failure is now cached for one.dll, which is why the second half of the test uses a name
  // not tried before.
  EXPECT_FALSE(first.LoadString(u"one.dll", 1, text));  // looked for below C:\other
  // Made only for its side effect: it sets the shared folder back, and the second handler then
  // loads from there.
  CResourceHandler third(kFolder);
  EXPECT_TRUE(second.LoadString(u"two.dll", 1, text));
  EXPECT_EQ(text, u"two");
}

TEST_F(ResourceHandlerTest, LongStringsAreCutTo8191Units) {
  // The buffer holds 8192 units including the terminator, so 9000 units are cut to 8191, while
  // string 2 just fits uncut.
  const std::string longText(9000, 'x');
  Place(u"a.dll", ResourceModule({{1, longText}, {2, std::string(8191, 'y')}}));
  CResourceHandler handler(kFolder);
  std::u16string text;
  ASSERT_TRUE(handler.LoadString(u"a.dll", 1, text));
  EXPECT_EQ(text, std::u16string(8191, u'x'));
  ASSERT_TRUE(handler.LoadString(u"a.dll", 2, text));
  EXPECT_EQ(text.size(), 8191u);
}

TEST(TrimSpacesTest, RemovesOnlyOuterSpaces) {
  // Only U+0020 counts as a space, so tabs stay. Text made of spaces alone becomes empty.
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
  Place(u"a.dll", ResourceModule({{1, "A"}}));
  Place(u"b.dll", ResourceModule({{2, "B"}}));
  CResourceHandler handler(kFolder);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the results need no lock; they are read after the
  // joins.
  std::vector<HMODULE> seen(8);
  std::vector<int> failures(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::u16string text;
        // String 2 is only in b.dll, so each round goes through both modules and the threads
        // compete for the first load of each.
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
  // Equal handles alone would also pass if every lookup had failed with null.
  EXPECT_NE(seen[0], nullptr);
}

}  // namespace
}  // namespace Kppf
