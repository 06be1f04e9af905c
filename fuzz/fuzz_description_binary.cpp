// kp-fuzz-link: kppf
// The binary description form on arbitrary bytes: it is refused (the empty
// form) or read, and a form that is read answers every query over each of
// its records and merges into a tree without leaving its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_access.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/kp_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// An empty text source, for a tree to merge into.
const std::u16string& EmptySource() {
  static const std::u16string path = [] {
    const auto root = std::filesystem::temp_directory_path() / ("kp-fuzz-desc-bin-" + std::to_string(getpid()));
    auto* s = new compat::System(root);  // lives for the whole run
    compat::System::Install(s);
    std::filesystem::create_directories(s->MapPath(u"C:\\desc"));
    Kppf::CKpFile file;
    Check(file.Open(u"C:\\desc\\empty.dxd", 1));
    return std::u16string(u"C:\\desc\\empty.dxd");
  }();
  return path;
}

void Query(Kppf::CDeviceDescription_PlugIn_bin& d) {
  const DWORD count = d.Binary().RecordCount();
  Kppf::CDXDAccess access(&d);
  for (DWORD i = 0; i <= count && i < 4096; ++i) {
    const Kppf::DescriptionNodeRef ref{i};
    const char* value = d.GetNodeValue(&ref);
    if (i > 0 && i < count) {
      const char* key = d.Binary().StringAt(d.Binary().Records()[i].keyIndex);
      if (value) Check(std::strlen(value) < d.Binary().PoolSize());
      std::list<Kppf::DescriptionNodeRef> refs;
      d.EnumChildren(&ref, key, refs);
      const char** values = nullptr;
      int n = 0;
      Check(d.GetChildValueArray(&ref, &values, &n, key, true) == S_OK);
      for (int k = 0; k < n; ++k) Check(values[k] != nullptr);
      Check(values[n] == nullptr);
      Kppf::DescriptionNodeRef found;
      d.FindChildByValue(nullptr, &found, key, value ? value : "");
      d.FindChildByValue(&ref, &found, "*Feature:", value ? value : "");
      d.FindNthChild(&ref, &found, key, 1);
      std::vector<Kppf::DescriptionNodeRef> nodes;
      access.EnumChildNodes(&ref, key, nodes);
      d.GetFirstChild(&ref, &found);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string& empty = EmptySource();
  Kppf::DeviceDescriptionBinary binary;
  if (!binary.ReadImage(data, size)) {
    Check(binary.IsEmpty() && binary.Header().totalSize == 44);
    return 0;
  }
  Check(binary.Header().totalSize == size);
  Kppf::DeviceDescriptionBinary copy;
  Check(copy.ReadImage(data, size));
  try {
    Kppf::CDxdTree tree(empty);
    tree.MergeBinary(copy, 1);
    Kppf::DeviceDescriptionBinary rebuilt;
    if (rebuilt.Build(tree)) {
      const std::vector<BYTE> bytes = rebuilt.Bytes();
      Check(Kppf::DeviceDescriptionBinary().ReadImage(bytes.data(), bytes.size()));
    }
  } catch (const std::invalid_argument& e) {
    Check(std::string(e.what()) == "too deeply nested blocks");
  }
  Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
  Query(description);
  return 0;
}
