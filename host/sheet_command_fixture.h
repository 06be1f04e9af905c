// Test support: `kphost sheet` run in process on a system of its own under
// a temporary root, and the checks its printed walk is read with.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "compat/testing/source_tree.h"
#include "framework/model/description_cache.h"
#include "host/sheet_walk.h"

namespace kphost::testing {

class SheetCommandTest : public ::testing::Test {
 protected:
  SheetCommandTest() {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("kp-sheet-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(root_);
  }
  ~SheetCommandTest() override { std::filesystem::remove_all(root_); }

  // `kphost sheet` with `args` after the two folders (each run on a system
  // of its own; the bundled sample, or the one in `data`).
  int Run(std::vector<std::string> args, std::string& out, std::string& err, std::filesystem::path data = {}) {
    std::filesystem::remove_all(root_);
    if (data.empty()) data = compat::testing::SourceDir() / "data";
    args.insert(args.begin(), {"--root", root_.string(), "--data", data.string()});
    std::ostringstream o, e;
    const int code = kphost::SheetCommand(args, KP_SHEETUI_PATH, o, e);
    Kppf::CDXDSingleton::ReleaseDescription();
    out = o.str();
    err = e.str();
    return code;
  }

  // The pages of the sample's printing-preferences sheet.
  static constexpr int kPreferencesPages = 11;
  // The line that names page `n` of that sheet: page N of M "TITLE".
  static std::string PageLine(int n, const std::string& title) {
    return "page " + std::to_string(n) + " of " + std::to_string(kPreferencesPages) + " \"" + title + "\"";
  }

  // `want` are lines of `text` in this order, others between them.
  static void ExpectInOrder(const std::string& text, const std::vector<std::string>& want) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t at = 0;
    for (const std::string& line : want) {
      while (at < lines.size() && lines[at] != line) ++at;
      ASSERT_LT(at, lines.size()) << "missing in order: " << line << "\n" << text;
      ++at;
    }
  }
  // Lines of `text` that hold each of `want` (as part of the line), in this
  // order.
  static void ExpectHeldInOrder(const std::string& text, const std::vector<std::string>& want) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t at = 0;
    for (const std::string& part : want) {
      while (at < lines.size() && lines[at].find(part) == std::string::npos) ++at;
      ASSERT_LT(at, lines.size()) << "missing in order: " << part << "\n" << text;
      ++at;
    }
  }

  std::filesystem::path root_;
};

}  // namespace kphost::testing
