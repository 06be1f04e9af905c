// kp-fuzz-link: renderhook_core
// Any bytes as an ICC profile file through LoadIccProfileTransform, then one
// ApplyColorTransform of every grey level and of a few colours with the
// result. Nothing may be read outside the file (the sanitizers), every call
// ends, the result is 0 or one of the failure codes, and a failed load
// leaves a transform that copies its pixels.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "render/pclxl/colour_transform.h"

namespace {

using kpfuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("icc", {u"C:\\color"});
  kpfuzz::WriteFile(u"C:\\color\\in.icc", std::string(reinterpret_cast<const char*>(data), size));
  render::ColorTransform t{};
  const int rc = render::LoadIccProfileTransform(&t, "C:\\color\\in.icc");
  Check(rc == 0 || (rc <= -2 && rc >= -8));
  Check(rc == 0 ? (t.mode == render::kTransformMatrix || t.mode == render::kTransformGrid)
                : t.mode == render::kTransformUnusable);
  Check(t.mode != render::kTransformGrid || t.grid != nullptr);
  BYTE in[256 * 3 + 12], out[sizeof in];
  for (int i = 0; i < 256; ++i) in[3 * i] = in[3 * i + 1] = in[3 * i + 2] = static_cast<BYTE>(i);
  const BYTE colours[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 7, 200, 90};
  std::memcpy(in + 768, colours, sizeof colours);
  render::ApplyColorTransform(&t, in, out, sizeof in / 3);
  if (rc != 0) Check(std::memcmp(in, out, sizeof in) == 0);
  render::FreeColorTransform(&t);
  Check(t.grid == nullptr && t.mode == render::kTransformUnusable);
  return 0;
}
