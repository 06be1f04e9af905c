/*
 * Drives the shared description through cold starts, cache hits, stale and damaged caches, failed
 * builds and simultaneous first requests. SetUp writes two source files and installs them as a
 * driver; Fresh then drops the description held in memory, so that the next request has to go to
 * the cache file or the sources. A test writer takes the place of the preconfiguration step. As
 * the builder calls it once per rebuild and not at all on a cache hit, its call count tells which
 * of the two happened.
 */
#include "framework/model/description_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/dxd_file_info.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/printer_data.h"
#include "framework/testing/description_cache_helpers.h"
#include "framework/testing/framework_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace Kppf;
using compat::testing::ReadHostFile;
using compat::testing::WriteHostFile;

constexpr char16_t kDir[] = u"C:\\drv\\";
constexpr char16_t kMain[] = u"C:\\drv\\model.dxd";
constexpr char16_t kExtra[] = u"C:\\drv\\model.dxdt";
constexpr char16_t kCfg[] = u"C:\\drv\\model.cfg";
constexpr char16_t kCache0[] = u"C:\\drv\\Test Driver.dxdc";
// Candidate 1, in the folder that UserCacheFolder creates below the user's local application data.
constexpr char16_t kCache1[] = u"C:\\Users\\user\\AppData\\Local\\DeviceDescriptionCache\\Test Driver.dxdc";

// The generated preconfiguration text the tests hand the builder, and how
// often the builder asked for it (once per rebuild).
std::string g_preConfigText;
// Atomic because some tests run the builder on threads of their own.
std::atomic<int> g_preConfigCalls{0};
// The file the writer made last, kept so that a test can check that the builder deleted it.
std::u16string g_generatedPath;

// Counts the call before anything can return, so a rebuild with nothing to merge is counted too.
// With no text it answers false and the builder merges nothing; otherwise it leaves a new file
// that the builder has to delete.
bool WriteTestPreConfig(HANDLE, const std::u16string&, std::u16string& path) {
  ++g_preConfigCalls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow build invites a second builder
  if (g_preConfigText.empty()) return false;
  WCHAR name[MAX_PATH];
  // With 0 as the number, the call picks an unused name and creates the file itself.
  if (!GetTempFileNameW(u"C:\\Windows\\Temp", u"DXD", 0, name)) return false;
  WriteHostFile(compat::System::Current().MapPath(name), g_preConfigText);
  path = g_generatedPath = name;
  return true;
}

// Provides a driver with a main source, an extra source and a preconfiguration path. SetUp lists
// kCfg as a driver file but does not write it, so it adds 0 to the source hash until a test
// creates it.
class DescriptionCacheTest : public ::Kppf::testing::FrameworkTest {
 public:
  void SetUp() override {
    // The writer is process-wide; the previous one is kept so that TearDown can put it back for
    // later tests.
    previous_ = CDXDSingleton::SetPreConfigWriter(&WriteTestPreConfig);
    g_preConfigText.clear();
    g_preConfigCalls = 0;
    g_generatedPath.clear();
    Write(kMain, "*RegSubKey: \"Vendor\\Model\"\n*Feature: Duplex\n{\n*DefaultOption: None\n*Option: None\n}\n");
    // The same feature as in the main file: the two blocks merge, which gives the options None and
    // Long in that order.
    Write(kExtra, "*Feature: Duplex\n{\n*Option: Long\n}\n");
    Install({kMain, kExtra, kCfg});
  }
  void TearDown() override {
    CDXDSingleton::SetPreConfigWriter(previous_);
    if (printer_) ClosePrinter(printer_);
  }

  // Can be called again within a test to change the list of driver files. It is also what sets
  // printer_, which nothing else here assigns.
  void Install(std::vector<std::u16string> files) {
    Kppf::testing::InstallTestDriver(sys_, std::move(files), printer_);
  }

  void Write(const std::u16string& path, const std::string& text) { WriteHostFile(sys_.Host(path), text); }
  fs::path Host(const std::u16string& path) { return sys_.Host(path); }

  // A new process: the description is built again.
  CDeviceDescription_PlugIn* Fresh() {
    // Destroys the description, so pointers from earlier requests must not be used after this.
    CDXDSingleton::ReleaseDescription();
    return CDXDSingleton::Instance().GetDescription(printer_);
  }
  // The default option of feature Duplex, "" without one.
  static std::string DefaultOption(CDeviceDescription_PlugIn* d) {
    DescriptionNodeRef feature;
    const char* text = nullptr;
    int length = 0;
    if (d->FindChildByValue(nullptr, &feature, "*Feature:", "Duplex") != S_OK ||
        d->GetNthChildValue(&feature, &text, &length, "*DefaultOption:", 0) != S_OK)
      return "";
    return text;
  }
  static std::vector<std::string> Options(CDeviceDescription_PlugIn* d) {
    DescriptionNodeRef feature;
    std::vector<std::string> out;
    if (d->FindChildByValue(nullptr, &feature, "*Feature:", "Duplex") != S_OK) return out;
    const char** values = nullptr;
    int count = 0;
    d->GetChildValueArray(&feature, &values, &count, "*Option:", false);
    // Copies the texts, so the answer stays valid after the description is released.
    for (int i = 0; i < count; ++i) out.emplace_back(values[i]);
    return out;
  }
  // The hash a build would compute at this moment. It passes kCfg directly, where the builder
  // looks up the first dependent ".cfg" file, so the two agree only while kCfg is the one
  // installed.
  DWORD Hash() {
    CDxdFileInfo files(printer_);
    return CDXDSingleton::Instance().ComputeSourceHash(files, kCfg);
  }
  // A binary cache of `text` stamped with `hash`, written at `path`.
  void PlantCache(const std::u16string& path, const std::string& text, DWORD hash) {
    // Lies outside the driver's list of files, so writing it does not change the source hash.
    Write(u"C:\\other\\planted.dxd", text);
    CDxdTree tree(u"C:\\other\\planted.dxd");
    DeviceDescriptionBinary binary;
    ASSERT_TRUE(binary.Build(tree));
    binary.SetSourceHash(hash);
    const std::vector<BYTE> bytes = binary.Bytes();
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // Answers 0xFFFFFFFF for a file that Read refuses, so comparing the result with Hash() also
  // checks that the cache can be read.
  static DWORD CacheHash(const std::u16string& path) {
    DeviceDescriptionBinary binary;
    return binary.Read(path) ? binary.Header().sourceHash : 0xFFFFFFFFu;
  }

  HANDLE printer_ = nullptr;
  CDXDSingleton::PreConfigWriter previous_ = nullptr;
};

TEST_F(DescriptionCacheTest, AColdStartBuildsFromTheSourcesAndWritesTheCacheBesideThem) {
  CDeviceDescription_PlugIn* d = CDXDSingleton::Instance().GetDescription(printer_);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Options(d), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(d->GetBaseDirectory(), kDir);
  // The description keeps the hash as an int; the cast back restores the unsigned value for the
  // comparison.
  EXPECT_EQ(static_cast<DWORD>(d->GetSourceHash()), Hash());
  EXPECT_EQ(CacheHash(kCache0), Hash());
  DeviceDescriptionBinary cache;
  ASSERT_TRUE(cache.Read(kCache0));
  EXPECT_EQ(cache.Header().magic, kDescriptionMagic);
  // Writing to candidate 0 succeeded, and the builder stops at the first candidate that takes the
  // file.
  EXPECT_FALSE(fs::exists(Host(kCache1)));
  EXPECT_EQ(g_preConfigCalls, 1);
  // Later requests, for any printer, get the same description.
  EXPECT_EQ(CDXDSingleton::Instance().GetDescription(nullptr), d);
  // The handle is recorded on each request, even when the description is already there and nothing
  // is built.
  EXPECT_EQ(CDXDSingleton::Instance().GetLatestPrinter(), nullptr);
  EXPECT_EQ(g_preConfigCalls, 1);
}

TEST_F(DescriptionCacheTest, TheNextProcessUsesTheCacheAndTheHashSeesOnlyDirectoryEntries) {
  Fresh();
  // Same size and write time, other content: the cache is still current.
  const auto time = fs::last_write_time(Host(kExtra));
  // "Shrt" is as long as "Long", so the file size stays the same.
  Write(kExtra, "*Feature: Duplex\n{\n*Option: Shrt\n}\n");
  // The write changed the time. With it put back, path, attributes, time and size all match, and
  // the hash is the same as before.
  fs::last_write_time(Host(kExtra), time);
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(g_preConfigCalls, 1);
}

TEST_F(DescriptionCacheTest, TouchingASourceRebuildsAndTheNewCacheKeepsTheOldWriteTime) {
  Fresh();
  const DWORD before = Hash();
  // Whole seconds survive the 100 ns steps of FILETIME.
  const auto cacheTime = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(Host(kCache0))) -
                         std::chrono::hours(1);
  // An hour back, so that a kept time cannot be mistaken for the time of a fresh write.
  fs::last_write_time(Host(kCache0), cacheTime);
  const auto time = fs::last_write_time(Host(kExtra));
  Write(kExtra, "*Feature: Duplex\n{\n*Option: Shrt\n}\n");
  // Two seconds are 20,000,000 steps of 100 ns, which changes the low 32 bits of the write time
  // that go into the hash.
  fs::last_write_time(Host(kExtra), time + std::chrono::seconds(2));
  ASSERT_NE(Hash(), before);
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Shrt"}));
  EXPECT_EQ(g_preConfigCalls, 2);
  EXPECT_EQ(CacheHash(kCache0), Hash());
  EXPECT_EQ(fs::last_write_time(Host(kCache0)), cacheTime);
}

TEST_F(DescriptionCacheTest, AStaleCacheBesideTheSourcesGivesWayToACurrentOneOfTheUser) {
  // Hash() + 1 can never equal the hash, so this file reads well but is passed over for candidate
  // 1.
  PlantCache(kCache0, "*Feature: Duplex\n{\n*Option: Stale\n}\n", Hash() + 1);
  PlantCache(kCache1, "*Feature: Duplex\n{\n*Option: FromUser\n}\n", Hash());
  const std::string stale = ReadHostFile(Host(kCache0));
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"FromUser"}));
  EXPECT_EQ(g_preConfigCalls, 0);                  // nothing rebuilt
  EXPECT_EQ(ReadHostFile(Host(kCache0)), stale);  // nothing written
}

// The directory at candidate 0's path makes both reading and writing fail there, so the build goes
// on to candidate 1.
TEST_F(DescriptionCacheTest, WhenTheDriverFolderCannotTakeTheCacheTheUsersFolderDoes) {
  fs::create_directories(Host(kCache0));  // a folder where the file would go
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(CacheHash(kCache1), Hash());
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  // The second request found the cache in the user's folder; a rebuild would have made this 2.
  EXPECT_EQ(g_preConfigCalls, 1);
}

TEST_F(DescriptionCacheTest, ACacheNowhereWritableIsNoError) {
  fs::create_directories(Host(kCache0));
  fs::create_directories(Host(kCache1));
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(g_preConfigCalls, 2);  // every process builds again
}

// The planted files carry the current hash and differ from a valid cache in their folder alone.
// Had one been read, the option would be Planted and the writer's count 0.
TEST_F(DescriptionCacheTest, CachesInSharedOrOtherUsersFoldersAreNeverRead) {
  fs::create_directories(Host(kCache0));  // candidate 0 unusable
  const std::string planted = "*Feature: Duplex\n{\n*Option: Planted\n}\n";
  PlantCache(u"C:\\Windows\\Temp\\Test Driver.dxdc", planted, Hash());
  PlantCache(u"C:\\temp\\Test Driver.dxdc", planted, Hash());
  PlantCache(u"C:\\Users\\mallory\\AppData\\Local\\DeviceDescriptionCache\\Test Driver.dxdc", planted, Hash());
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(g_preConfigCalls, 1);
}

TEST_F(DescriptionCacheTest, ACacheWhoseRecordsPointOutsideItselfIsRebuilt) {
  PlantCache(kCache0, "*Feature: Duplex\n{\n*Option: Bad\n}\n", Hash());
  // Record 1's first child points far past the record table.
  std::string bytes = ReadHostFile(Host(kCache0));
  const DWORD outside = 0x00FFFFFF;
  // Overwrites four bytes from offset 44 + 12 + 8 = 64. The stored hash stays current, so the
  // refusal comes from the reader's consistency check and not from a hash mismatch.
  std::memcpy(bytes.data() + 44 + 12 + 8, &outside, 4);
  Write(kCache0, bytes);
  EXPECT_EQ(CacheHash(kCache0), 0xFFFFFFFFu);  // the reader refuses it
  EXPECT_EQ(Options(Fresh()), (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(g_preConfigCalls, 1);
  EXPECT_EQ(CacheHash(kCache0), Hash());  // replaced by a sound one
}

TEST_F(DescriptionCacheTest, TheGeneratedPreConfigurationTextIsMergedAndItsFileDeleted) {
  g_preConfigText = "*Feature: Duplex\n{\n*DefaultOption: Long\n}\n";
  // The main source says None. The generated text is loaded after all sources, and its default
  // replaces the earlier one.
  EXPECT_EQ(DefaultOption(Fresh()), "Long");
  ASSERT_FALSE(g_generatedPath.empty());
  EXPECT_FALSE(fs::exists(Host(g_generatedPath)));
}

TEST_F(DescriptionCacheTest, ThePreConfigurationFileOfTheDriverIsMergedThroughTheUsersFolder) {
  CDXDSingleton::SetPreConfigWriter(nullptr);  // the built-in writer
  sys_->setTempPath(u"C:\\NoSuchFolder\\");   // the shared temporary folder is not needed
  Write(kCfg, "[Test_Driver]\r\nDuplex.default=duplex_long\r\n");
  // The value duplex_long in the file comes out as the option DuplexLongEdge and replaces the None
  // of the main source.
  EXPECT_EQ(DefaultOption(Fresh()), "DuplexLongEdge");
  // The generated file was written into the user's folder and is gone.
  for (const char16_t* folder : {u"C:\\Windows\\Temp", u"C:\\Users\\user\\AppData\\Local\\DeviceDescriptionCache"}) {
    // With an error code the iterator does not throw for a folder that cannot be opened; the loop
    // just has no entries.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Host(folder), ec)) {
      // rfind with position 0 answers 0 only when the name begins with "DXD".
      EXPECT_NE(e.path().filename().string().rfind("DXD", 0), 0u) << e.path();
    }
  }
  // The cache itself goes beside the sources here, so it is the writer that needs this folder.
  EXPECT_TRUE(fs::is_directory(Host(u"C:\\Users\\user\\AppData\\Local\\DeviceDescriptionCache")));
}

// Covers errors from the sources and from the generated text. GetDescription stores the result
// only after Build returns, so an exception leaves no description behind and the next call starts
// over.
TEST_F(DescriptionCacheTest, AFailedBuildReleasesTheLockKeepsNothingAndTheNextRequestTriesAgain) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"*Feature: X\n{\n", "lack of close brace"},
      {"}\n", "too many close braces"},
  };
  for (const auto& c : cases) {
    CDXDSingleton::ReleaseDescription();
    std::error_code ec;
    // Without a cache file the builder has to read the broken source.
    fs::remove(Host(kCache0), ec);
    Write(kExtra, c.text);
    try {
      CDXDSingleton::Instance().GetDescription(printer_);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    // The reader throws before the loop that writes the cache, so neither candidate gets a file.
    EXPECT_FALSE(fs::exists(Host(kCache0))) << c.error;
    EXPECT_FALSE(fs::exists(Host(kCache1))) << c.error;
  }
  // The preconfiguration text is merged after the sources: a broken one
  // fails the build too, and its file is deleted all the same.
  Write(kExtra, "*Feature: Duplex\n{\n*Option: Long\n}\n");
  g_preConfigText = "}\n";
  EXPECT_THROW(Fresh(), std::invalid_argument);
  // The builder's TempFile object deletes the file while the exception unwinds.
  EXPECT_FALSE(fs::exists(Host(g_generatedPath)));
  g_preConfigText.clear();
  // Another thread gets the lock and builds.
  auto other = std::async(std::launch::async, [this] { return CDXDSingleton::Instance().GetDescription(printer_); });
  // Asking from another thread matters: a lock left held by this thread would block it, whereas a
  // Windows critical section lets its owner enter again. The time limit turns such a wait into a
  // failed check.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(Options(other.get()), (std::vector<std::string>{"None", "Long"}));
}

TEST_F(DescriptionCacheTest, ADriverWithoutSourcesFailsWithTheReadersNotFoundError) {
  Install({kCfg});
  try {
    Fresh();
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    // Without sources the path is empty, so the message "<path> is not found" begins with the
    // space.
    EXPECT_STREQ(e.what(), " is not found");
  }
}

TEST_F(DescriptionCacheTest, TwoThreadsOnAColdStartBuildOnce) {
  // Both threads wait for this one signal, so they reach GetDescription close together instead of
  // one after the other's start.
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  auto ask = [&] {
    start.wait();
    return CDXDSingleton::Instance().GetDescription(printer_);
  };
  auto a = std::async(std::launch::async, ask);
  auto b = std::async(std::launch::async, ask);
  go.set_value();
  CDeviceDescription_PlugIn* da = a.get();
  CDeviceDescription_PlugIn* db = b.get();
  ASSERT_NE(da, nullptr);
  // The thread that came second waited for the lock and then found the finished description.
  EXPECT_EQ(da, db);
  EXPECT_EQ(g_preConfigCalls, 1);
}

// Changes one property of the files at a time and expects another hash each time. The files are
// put back before every case, so no change carries over into the next.
TEST_F(DescriptionCacheTest, TheHashFollowsNamesAttributesWriteTimesSizesAndThePreConfigurationFile) {
  const DWORD base = Hash();
  const std::string mainText = ReadHostFile(Host(kMain));
  const auto mainTime = fs::last_write_time(Host(kMain));
  const auto extraTime = fs::last_write_time(Host(kExtra));
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so each change receives the
    // fixture as its argument.
    void (*change)(DescriptionCacheTest&);
  } cases[] = {
      {"write time",
       [](DescriptionCacheTest& t) {
         fs::last_write_time(t.Host(kMain), fs::last_write_time(t.Host(kMain)) + std::chrono::seconds(3));
       }},
      {"size", [](DescriptionCacheTest& t) { t.Write(kMain, ReadHostFile(t.Host(kMain)) + "\n"); }},
      {"attributes", [](DescriptionCacheTest&) { SetFileAttributesW(kMain, FILE_ATTRIBUTE_READONLY); }},
      {"preconfiguration file appears", [](DescriptionCacheTest& t) { t.Write(kCfg, "[DEFAULT]\n"); }},
      {"source vanishes", [](DescriptionCacheTest& t) { fs::remove(t.Host(kExtra)); }},
      {"name", [](DescriptionCacheTest& t) {
         // The copy has the same content and gets the same write time, which leaves the path as
         // the difference between the two sources.
         fs::copy_file(t.Host(kExtra), t.Host(u"C:\\drv\\other.dxdt"));
         fs::last_write_time(t.Host(u"C:\\drv\\other.dxdt"), fs::last_write_time(t.Host(kExtra)));
         t.Install({kMain, u"C:\\drv\\other.dxdt", kCfg});
       }},
  };
  for (const auto& c : cases) {
    // The files as they were.
    SetFileAttributesW(kMain, 0);
    // The attributes are cleared before this write, because the read-only mark from an earlier
    // case could make it fail.
    Write(kMain, mainText);
    Write(kExtra, "*Feature: Duplex\n{\n*Option: Long\n}\n");
    // Set after the writes, since each write gives the file a new time.
    fs::last_write_time(Host(kMain), mainTime);
    fs::last_write_time(Host(kExtra), extraTime);
    std::error_code ec;
    fs::remove(Host(kCfg), ec);
    Install({kMain, kExtra, kCfg});
    // Proves that the files are back in their first state; otherwise the check below could pass
    // because of something left over.
    ASSERT_EQ(Hash(), base) << c.name;
    c.change(*this);
    EXPECT_NE(Hash(), base) << c.name;
  }
}

TEST_F(DescriptionCacheTest, RegistryRootComesFromRegSubKey) {
  EXPECT_EQ(GetDriverRegistryRoot(printer_), u"Software\\Vendor\\Model");
  Write(kMain, "*Feature: Duplex\n{\n*Option: None\n}\n");
  // Without this the description in memory would answer again. The changed size of the main file
  // also changes the hash, so the cache on disk is not used either.
  CDXDSingleton::ReleaseDescription();
  EXPECT_EQ(GetDriverRegistryRoot(printer_), u"Software\\Undefined\\Print Driver Data");
}

TEST_F(DescriptionCacheTest, FeatureDataCacheValueIsReadOnlyUnderTheExpectedId) {
  std::vector<BYTE> value{1, 2, 3};
  ASSERT_TRUE(SetPrinterDataBinary(printer_, u"", u"FeatureDataCache_A", value));
  auto read = [this](DWORD expected, const WCHAR* name) {
    // Starts at 99 so that the check for size 0 shows that the function really reset it.
    DWORD size = 99;
    const std::unique_ptr<BYTE[]> data = ReadFeatureDataCacheValue(printer_, name, &size, expected);
    // Without data the range runs from null to null + 0 and the vector is empty.
    std::vector<BYTE> out(data.get(), data.get() + (data ? size : 0));
    if (!data) {
      EXPECT_EQ(size, 0u);
    }
    return out;
  };
  const std::vector<BYTE> want{1, 2, 3};
  EXPECT_EQ(read(0, u"FeatureDataCache_A"), want);  // no id stored counts as 0
  EXPECT_TRUE(read(7, u"FeatureDataCache_A").empty());
  // From here on the stored id is 7, so the same value that was readable under 0 now needs 7.
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"FeatureDataCache_ID", 7));
  EXPECT_EQ(read(7, u"FeatureDataCache_A"), want);
  EXPECT_TRUE(read(0, u"FeatureDataCache_A").empty());
  EXPECT_TRUE(read(7, nullptr).empty());
  // The id matches here, but there is no value of that name.
  EXPECT_TRUE(read(7, u"FeatureDataCache_B").empty());
}

}  // namespace
