// Shared by the engine's tests: the library's start-up objects are loaded
// (the tests link the code statically, without the shared library's load
// hook), each test has its own stand-in system, and the process-wide
// CryptoAPI contexts start fresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "compat/testing/test_system.h"
#include "devquery/engine/capi_context.h"
#include "devquery/engine/library_startup.h"

namespace engine_test {

using Bytes = std::vector<BYTE>;

inline Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Loads the library's start-up objects for the whole test program and
// unloads them at its end (so the loading thread's block is freed).
class LibraryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NPmcEngine::library_load(); }
  void TearDown() override { NPmcEngine::library_unload(); }
};
inline ::testing::Environment* const kLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Runs `f` on a thread of its own and waits for it.
template <typename F>
void OnThread(F f) {
  std::thread t(f);
  t.join();
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NPmcEngine::library_load();
    NPmcEngine::capi_teardown_all();
  }
  void TearDown() override { NPmcEngine::capi_teardown_all(); }

  compat::testing::TestSystem system_;
};

// A test that starts from a freshly loaded library and leaves one behind:
// what it registers is forgotten at its end.
class FreshLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NPmcEngine::library_unload();
    NPmcEngine::library_load();
  }
  void TearDown() override {
    NPmcEngine::library_unload();
    NPmcEngine::library_load();
  }

  compat::testing::TestSystem system_;
};

}  // namespace engine_test
