// kp-fuzz-link: sheetui_core
// Any bytes as a colour profile file and any path length limit through
// CCommCheckICCProFile::Check. The input's first byte is the "*MaxLength:"
// of the path's setting (255: none), its second (mod 64, plus 1) the length of
// a file name made of "a" (the path is "C:\color\" and that name), the rest the file.
// The result is a code of the table; a path over the limit or empty is
// -10 before the file is read; otherwise a file under 132 bytes gives -3,
// and the result of a longer one depends only on its first 132 bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/paper/icc_profile_check.h"

namespace {

using kpfuzz::Check;

class LimitModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  std::string limit;  // empty: none
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (limit.empty() || feature != "MonitorICCSetting" || attribute != "*MaxLength:") return E_FAIL;
    values.push_back(limit);
    return S_OK;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("icchdr", {u"C:\\color"});
  if (size < 2) return 0;
  LimitModel model;
  if (data[0] != 255) model.limit = std::to_string(data[0]);
  const std::u16string path = u"C:\\color\\" + std::u16string(1 + data[1] % 64, u'a');
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  kpfuzz::WriteFile(path, bytes);

  sheetui::CCommCheckICCProFile check("MonitorICCSetting", path, &model);
  const bool ok = check.Check();
  const int32_t r = check.Result();
  Check(ok == (r == 1 || r == 2));
  Check(r == 1 || r == 2 || r == -2 || r == -3 || r == -5 || r == -6 || r == -7 || r == -10);
  const bool overLimit = data[0] != 255 && path.size() > data[0];
  if (overLimit) {
    Check(r == -10);
    return 0;
  }
  if (bytes.size() < sheetui::kIccHeaderBytes) {
    Check(r == -3);
    return 0;
  }
  BYTE header[sheetui::kIccHeaderBytes];
  std::memcpy(header, bytes.data(), sizeof header);
  Check(r == sheetui::CheckIccHeader(header));
  return 0;
}
