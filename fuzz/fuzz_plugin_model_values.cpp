// kp-fuzz-link: kppf
// The plug-in model's reading of description values (string references,
// bitmap values, booleans, default options, display names) on an arbitrary
// description: every feature, option and device font is asked, and every
// answer that succeeds must be well formed: narrow text with its NUL
// counted, wide text with (units + 1) * 2 bytes, a boolean of 0 or 1, a
// bitmap answer holding "=". The description and one resource module lie
// in the driver directory, as installed.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/settings/device_model_plugin.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;
using kpfuzz::WriteFile;

const std::u16string& MainPath() {
  static const std::u16string path = [] {
    compat::System& s = kpfuzz::RunSystem("model");
    const std::u16string dir = s.driverDirectory() + u"\\";
    std::filesystem::create_directories(s.MapPath(dir));
    Check(WriteFile(dir + u"r.dll", "KPRESOURCE 1\nSTRINGTABLE\n1 \"one\"\n2 \"\xC3\xA9t\xC3\xA9\"\nEND\n"));
    return dir + u"main.dxd";
  }();
  return path;
}

void CheckAnswer(HRESULT hr, DWORD type, const void* data, DWORD size) {
  if (hr != S_OK) return;
  Check(data != nullptr);
  switch (type) {
    case kADT_ASCII:
      Check(std::strlen(static_cast<const char*>(data)) + 1 == size);
      break;
    case kADT_UNICODE:
      Check((std::char_traits<char16_t>::length(static_cast<const char16_t*>(data)) + 1) * 2 == size);
      break;
    case kADT_BOOL:
      Check(size == 1 && *static_cast<const BYTE*>(data) <= 1);
      break;
    case kADT_BINARY:
      break;
    default:
      Check(false);
  }
}

void Ask(Kppf::CDeviceModel_PlugIn& model, Kppf::CDeviceDescription_PlugIn& description) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  for (const char* global : {"ColorDevice", "Product", "*ModelName:"}) {
    CheckAnswer(model.GetGlobalAttribute(global, &type, &data, &size), type, data, size);
  }
  std::vector<Kppf::DescriptionNodeRef> features;
  model.EnumFeatureNodes(features);
  for (const Kppf::DescriptionNodeRef& feature : features) {
    for (const char* attribute : {"DisplayName", "DefaultOption", "*Bitmap:", "*rcNameID:"}) {
      CheckAnswer(model.GetFeatureNodeAttribute(feature, attribute, &type, &data, &size), type, data, size);
    }
    Kppf::ModelBlock bitmap;
    if (model.ResolveFeatureBitmap(&feature, &type, bitmap, &size) == S_OK) {
      Check(std::strchr(reinterpret_cast<const char*>(bitmap.get()), '=') != nullptr);
    }
    const char** options = nullptr;
    DWORD count = 0;
    if (model.EnumOptionsOfNode(feature, &options, &count) != S_OK) continue;
    for (DWORD i = 0; i < count && i < 8; ++i) {
      for (const char* attribute : {"DisplayName", "*Icon:", "*rcRegisterNameID:", "*Name:", "*Text:"}) {
        CheckAnswer(model.GetOptionNodeAttribute(feature, options[i], attribute, &type, &data, &size), type, data,
                    size);
      }
    }
    const char* text = description.GetNodeValue(&feature);
    std::u16string module;
    UINT number = 0;
    model.ParseResourceReference(text, module, number);
  }
  const char** fonts = nullptr;
  DWORD count = 0;
  if (model.EnumDeviceFonts(&fonts, &count) == S_OK) {
    for (DWORD i = 0; i < count && i < 8; ++i) {
      CheckAnswer(model.GetDeviceFontAttribute(fonts[i], "DisplayName", &type, &data, &size), type, data, size);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const std::u16string& path = MainPath();
  Check(WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size)));
  Kppf::DeviceDescriptionBinary binary;
  try {
    Kppf::CDxdTree tree(path);
    if (!binary.Build(tree)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;  // the reader's own errors; its own target checks them
  }
  Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
  description.SetBaseDirectory(path);
  Kppf::CDeviceModel_PlugIn model(&description, nullptr, nullptr);
  Ask(model, description);
  return 0;
}
