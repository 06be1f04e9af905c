// kp-fuzz-link: kppf
// The description text reader on arbitrary bytes: every input either builds
// a tree or raises one of the reader's own errors, and a tree that builds
// gives a binary form that reads back byte for byte. The input is the main
// source file; beside it lie a small file to include, one that leaves a
// block open, and the main file itself (a self-include must stop).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/dxd_tree.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;
using kpfuzz::WriteFile;

constexpr char16_t kMain[] = u"C:\\desc\\main.dxd";

compat::System& FuzzSystem() {
  static compat::System& system = [] () -> compat::System& {
    compat::System& s = kpfuzz::RunSystem("desc-text", {u"C:\\desc"});
    Check(WriteFile(u"C:\\desc\\inc.dxi", "*Feature: Inc\n{\n*Option: \"A B\"\n}\n#DEFINE X y\n"));
    Check(WriteFile(u"C:\\desc\\open.dxi", "*Feature: Open\n{\n"));
    return s;
  }();
  return system;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool IsReaderError(std::string_view message) {
  return message == "too many close braces" || message == "lack of close brace" ||
         message == "too deeply nested blocks" || EndsWith(message, " is not found") ||
         EndsWith(message, " is included too deeply");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sibling searches are linear per statement; larger inputs only slow the
  // run down without reaching new code.
  if (size > 64 * 1024) return 0;
  FuzzSystem();
  Check(WriteFile(kMain, std::string_view(reinterpret_cast<const char*>(data), size)));
  try {
    Kppf::CDxdTree tree(kMain);
    Check(tree.GetDepth() == 0);
    Kppf::DeviceDescriptionBinary binary;
    if (!binary.Build(tree)) return 0;
    const std::vector<BYTE> bytes = binary.Bytes();
    Kppf::DeviceDescriptionBinary again;
    Check(again.ReadImage(bytes.data(), bytes.size()));
    Check(again.Bytes() == bytes);
  } catch (const std::invalid_argument& e) {
    Check(IsReaderError(e.what()));
  }
  return 0;
}
