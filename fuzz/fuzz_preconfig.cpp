// kp-fuzz-link: kppf
// The preconfiguration reader on arbitrary ".cfg" bytes: nothing crashes,
// every map entry is non-empty, and the generated text, written out as a
// constraint file, reads back byte for byte and loads as description text
// without an error.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "compat/testing/system.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/preconfig_info.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;
using kpfuzz::WriteFile;

constexpr char16_t kCfg[] = u"C:\\cfg\\model.cfg";

std::string ReadFile(const std::u16string& path) {
  Kppf::CKpFile file;
  std::string bytes;
  if (!file.Open(path.c_str(), 0)) return bytes;
  bytes.resize(file.GetSize());
  bytes.resize(file.Read(bytes.data(), static_cast<DWORD>(bytes.size())));
  return bytes;
}

compat::System& FuzzSystem() { return kpfuzz::RunSystem("preconfig", {u"C:\\cfg"}); }

void CheckMap(const Kppf::CPreConfigInfo::OptionMap& map) {
  for (const auto& [feature, option] : map) Check(!feature.empty() && !option.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSystem();
  // Without a printer the driver name is empty: the "DEFAULT" section is read.
  std::string text = "[DEFAULT]\n";
  text.append(reinterpret_cast<const char*>(data), size);
  Check(WriteFile(kCfg, text));
  Kppf::CPreConfigInfo info(nullptr, std::u16string(kCfg));
  CheckMap(info.DisplayMap());
  CheckMap(info.DefaultMap());
  CheckMap(info.EnforcedMap());

  const std::string generated = info.GeneratePreConfigText();
  std::u16string path;
  Check(info.WriteConstraintFile(path) == !generated.empty());
  if (generated.empty()) return 0;
  Check(ReadFile(path) == generated);
  try {
    Kppf::CDxdTree tree(path);
    Check(tree.GetDepth() == 0);
  } catch (const std::exception&) {
    std::abort();
  }
  DeleteFileW(path.c_str());
  return 0;
}
