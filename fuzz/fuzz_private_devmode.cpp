// kp-fuzz-link: kppf
// Any bytes as a DEVMODE: the plug-in section is looked for under both core
// drivers, and when one is found every feature value of a small description
// is read from its data and written back. Nothing may be read or written
// outside the buffer (the input is copied into a buffer of exactly its size,
// so the sanitizer sees any access past it), and a value text read back
// after writing it must be the same text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/kp_file.h"
#include "framework/settings/feature_on_devmode.h"
#include "framework/settings/plugin_devmode_section.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr char kDescription[] =
    "*Feature: C\n{\n*OEMDataType: OEMDM_MUST\n*DataType: CHAR(5)\n*DMOrder: 1\n*DefaultOption: a\n}\n"
    "*Feature: S\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(3)\n*DMOrder: 2\n*DefaultOption: a\n}\n"
    "*Feature: H\n{\n*OEMDataType: OEMDM_MUST\n*DataType: SHORT\n*DMOrder: 3\n*DefaultOption: 0\n}\n"
    "*Feature: L\n{\n*OEMDataType: OEMDM_MUST\n*DataType: LONG\n*DMOrder: 4\n*DefaultOption: 0\n}\n"
    "*Feature: F\n{\n*OEMDataType: OEMDM_MUST\n*DataType: FLOAT\n*DMOrder: 5\n*DefaultOption: 0\n}\n"
    "*Feature: D\n{\n*OEMDataType: OEMDM_MUST\n*DataType: DOUBLE\n*DMOrder: 6\n*DefaultOption: 0\n}\n"
    "*Feature: B\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BOOL\n*DMOrder: 7\n*DefaultOption: True\n}\n"
    "*Feature: Y\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE(3)\n*DMOrder: 8\n*DefaultOption: 00\n}\n"
    "*Feature: W\n{\n*OEMDataType: OEMDM_MUST\n*DataType: WORD\n*DMOrder: 9\n*DefaultOption: 0\n}\n"
    "*Feature: P\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*InputType: PickOne\n*DMOrder: 91\n"
    "*Option: A\n*Option: B\n{\n*Value: 200\n}\n}\n"
    "*Feature: Q\n{\n*OEMDataType: OEMDM_MUST\n*DataType: CHAR\n*InputType: PickOne\n*DMOrder: 92\n"
    "*Option: M\n{\n*Value: -1\n}\n*Option: N\n}\n"
    "*Feature: X\n{\n*OEMDataType: OEMDM_MUST\n*DMOrder: 93\n*DefaultOption: 0\n}\n";

struct Model {
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description;
  std::vector<Kppf::FeatureDataRecord> records[2];  // per core kind
  DWORD dataSize[2] = {0, 0};
};

Model& FuzzModel() {
  static Model* model = [] {
    const auto root = std::filesystem::temp_directory_path() / ("kp-fuzz-devmode-" + std::to_string(getpid()));
    auto* system = new compat::System(root);  // lives for the whole run
    compat::System::Install(system);
    std::filesystem::create_directories(system->MapPath(u"C:\\desc"));
    Kppf::CKpFile file;
    Check(file.Open(u"C:\\desc\\main.dxd", 1));
    Check(file.Write(kDescription, sizeof kDescription - 1) == sizeof kDescription - 1);
    file.Close();
    Kppf::CDxdTree tree(u"C:\\desc\\main.dxd");
    Kppf::DeviceDescriptionBinary binary;
    Check(binary.Build(tree));
    auto* m = new Model;
    m->description = std::make_unique<Kppf::CDeviceDescription_PlugIn_bin>(std::move(binary));
    for (DWORD core = 0; core < 2; ++core) {
      Check(Kppf::BuildDevmodeFeatureLayout(*m->description, core, m->records[core], m->dataSize[core]));
      Check(m->records[core].size() == 12);
    }
    return m;
  }();
  return *model;
}

// New value objects for each input: they keep every text they hand out.
void ReadAndWriteBack(Model& model, DWORD core, std::span<BYTE> data) {
  for (const Kppf::FeatureDataRecord& record : model.records[core]) {
    std::unique_ptr<Kppf::CFeatureOnDevmode> feature;
    if (record.pickOne)
      feature = std::make_unique<Kppf::CFeatureOnDevmode_pickOne>(record, model.description.get());
    else
      feature = std::make_unique<Kppf::CFeatureOnDevmode_any>(record, model.description.get());
    const char* text = nullptr;
    if (!feature->GetValueText(data, &text)) continue;
    const std::string first = text;
    Check(feature->SetValueText(data, first.c_str()));
    const char* again = nullptr;
    Check(feature->GetValueText(data, &again));
    const DWORD type = feature->GetDataType();
    if (type != Kppf::kDataTypeFloat && type != Kppf::kDataTypeDouble) Check(first == again);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  Model& model = FuzzModel();
  auto buffer = std::make_unique<BYTE[]>(size ? size : 1);
  if (size) std::memcpy(buffer.get(), bytes, size);
  for (DWORD core = 0; core < 3; ++core) {
    DWORD available = 0;
    const Kppf::PluginDevmodeHeader* found = Kppf::LocatePluginSection(buffer.get(), size, core, &available);
    if (found == nullptr) {
      Check(available == 0);
      continue;
    }
    Check(core < 2);
    const BYTE* start = reinterpret_cast<const BYTE*>(found);
    Check(start >= buffer.get() && start + available <= buffer.get() + size);
    Check(available >= Kppf::kPluginDevmodeHeaderSize && found->size <= available);
    // The trusting form finds the same section when the buffer is as long as
    // the DEVMODE says.
    auto* dm = reinterpret_cast<DEVMODEW*>(buffer.get());
    Check(Kppf::LocatePluginSection(dm, core) == found);
    // The store maps the data only when the section holds all of it.
    if (found->size < Kppf::kPluginDevmodeHeaderSize) continue;
    const DWORD dataBytes = found->size - Kppf::kPluginDevmodeHeaderSize;
    BYTE* data = Kppf::PluginFeatureData(const_cast<Kppf::PluginDevmodeHeader*>(found));
    ReadAndWriteBack(model, core, std::span<BYTE>(data, dataBytes));
  }
  return 0;
}
