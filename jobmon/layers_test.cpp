// The folders of the monitor are layers: a production file includes the
// monitor's headers of its own folder and of the folders below it only, so
// that no two folders include each other (the order is written at the top of
// jobmon/CMakeLists.txt). Tests and their support (testing/) may include any
// layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder's layer, lowest first; "" is the monitor's own folder.
const std::map<std::string, int> kLayers = {{"", 0}, {"query", 1}, {"pjl", 2}, {"status", 3}, {"port", 4}};

// Tests sit beside the code as *_test.cpp; their support lies in testing/.
bool IsTestCode(const fs::path& relative) {
  return relative.begin()->string() == "testing" || relative.filename().string().ends_with("_test.cpp");
}

// The folder of a path below jobmon/ ("" for the monitor's own folder).
std::string FolderOf(const fs::path& relative) {
  return relative.has_parent_path() ? relative.parent_path().string() : "";
}

struct Include {
  std::string file;    // below jobmon/
  std::string target;  // below jobmon/
};

// The monitor's headers that the production files include.
std::vector<Include> ProductionIncludes() {
  const fs::path root = KP_JOBMON_SOURCE_DIR;
  const std::string prefix = "#include \"jobmon/";
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string ext = relative.extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp") || IsTestCode(relative)) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) != 0) continue;
      const size_t end = line.find('"', prefix.size());
      if (end != std::string::npos) out.push_back({relative.string(), line.substr(prefix.size(), end - prefix.size())});
    }
  }
  return out;
}

TEST(LayersTest, FoldersIncludeOnlyTheirOwnLayerAndTheOnesBelow) {
  const std::vector<Include> includes = ProductionIncludes();
  ASSERT_FALSE(includes.empty());
  size_t across = 0;
  for (const Include& i : includes) {
    const std::string from = FolderOf(i.file), to = FolderOf(i.target);
    ASSERT_TRUE(kLayers.count(from)) << i.file << " lies in a folder of no layer";
    ASSERT_TRUE(kLayers.count(to)) << i.file << " includes " << i.target << ", in a folder of no layer";
    EXPECT_LE(kLayers.at(to), kLayers.at(from)) << i.file << " includes " << i.target << " from a layer above";
    EXPECT_FALSE(IsTestCode(i.target)) << i.file << " includes the test code " << i.target;
    across += from != to;
  }
  EXPECT_GT(across, 0u);  // the layers do use each other, downwards
}

}  // namespace
