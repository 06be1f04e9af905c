#include "jobmon/testing/fake_qstatmgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "compat/module.h"

namespace jobmon::testing {

FakeQstatmgr::FakeQstatmgr(compat::testing::TestSystem& sys) {
  const auto host = sys.Host(kQstatmgrDriverPath);
  std::filesystem::create_directories(host.parent_path());
  std::filesystem::copy_file(KP_QSTATMGR_FAKE_PATH, host, std::filesystem::copy_options::overwrite_existing);
  module_ = LoadLibraryW(u"QSTATMGR.DLL");
  EXPECT_NE(module_, nullptr);
  if (!module_) return;
  Bind("QsmFakeReset", reset_);
  Bind("QsmFakeSetValue", setValue_);
  Bind("QsmFakeSetText", setText_);
  Bind("QsmFakeRemoveValue", removeValue_);
  Bind("QsmFakeRefuseOpen", refuseOpen_);
  Bind("QsmFakeRefuseUpdate", refuseUpdate_);
  Bind("QsmFakeHoldUpdate", holdUpdate_);
  Bind("QsmFakeGetValue", getValue_);
  Bind("QsmFakeOpenManagers", openManagers_);
  Bind("QsmFakeRegistrations", registrations_);
  Bind("QsmFakeLog", log_);
  // The module's state is static, so an instance still loaded through another reference would keep
  // its earlier records.
  if (reset_) reset_();
}

FakeQstatmgr::~FakeQstatmgr() {
  if (module_) FreeLibrary(module_);
}

template <class F>
void FakeQstatmgr::Bind(const char* name, F*& out) {
  out = compat::ProcAs<F>(GetProcAddress(module_, name));
  EXPECT_NE(out, nullptr) << name;
}

std::vector<BYTE> FakeQstatmgr::Value(const char16_t* printer, const char* name) {
  const LONG n = getValue_(printer, name, nullptr, 0);
  // -1 means no such value and 0 an empty one; both return an empty vector, and HasValue tells
  // them apart.
  if (n <= 0) return {};
  std::vector<BYTE> b(static_cast<size_t>(n));
  getValue_(printer, name, b.data(), static_cast<DWORD>(b.size()));
  return b;
}

std::vector<DWORD> FakeQstatmgr::Words(const char16_t* printer, const char* name) {
  const std::vector<BYTE> b = Value(printer, name);
  // Only whole words count: 10 bytes give 2 words and the last 2 bytes are dropped.
  std::vector<DWORD> w(b.size() / 4);
  if (!w.empty()) std::memcpy(w.data(), b.data(), w.size() * 4);
  return w;
}

std::vector<std::string> FakeQstatmgr::Log() {
  const DWORD n = log_(nullptr, 0);
  // The extra byte is for the NUL, as the entry copies at most size - 1 bytes.
  std::string text(n + 1, '\0');
  log_(text.data(), n + 1);
  text.resize(n);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t FakeQstatmgr::Count(const std::string& line) {
  size_t n = 0;
  for (const std::string& l : Log()) n += l == line;
  return n;
}

}  // namespace jobmon::testing
