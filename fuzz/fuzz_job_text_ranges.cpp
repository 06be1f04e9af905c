// kp-fuzz-link: kppf
// Character-range values of a device description and the job-header text
// checks: the first four lines of the input are the values of "*MinMaxSb:",
// "*MinMaxDb:", "*InhibitCharsSb:" and "*InhibitCharsDb:", the rest a text.
// Every list holds at most one byte per number of its value, the checks never
// read past the text, and a text check only ever shortens its text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compat/codepage.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"

namespace {

const char* const kAttributes[] = {"*MinMaxSb:", "*MinMaxDb:", "*InhibitCharsSb:", "*InhibitCharsDb:"};

class RangeModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  std::string values[4];
  UINT codePage = 932;
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& out) override {
    if (feature == "pfsst_FeatureSet") {
      if (option != "KP" || attribute != "*CodePage:") return E_FAIL;
      out = {std::to_string(codePage)};
      return S_OK;
    }
    for (int i = 0; i < 4; ++i)
      if (attribute == kAttributes[i]) {
        out = {values[i]};
        return S_OK;
      }
    return E_FAIL;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "pfsst_FeatureSet") return E_FAIL;
    option = "KP";
    return S_OK;
  }
};

size_t MaxBytes(std::string_view value) { return static_cast<size_t>(std::count(value.begin(), value.end(), ',')) + 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  kpfuzz::RunSystem("jobtext");
  std::string_view input(reinterpret_cast<const char*>(data), size);
  RangeModel model;
  for (auto& value : model.values) {
    const size_t end = input.find('\n');
    value = std::string(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  if (!model.values[0].empty()) model.codePage = static_cast<unsigned char>(model.values[0][0]) & 1 ? 1252 : 932;

  Kppf::CCheckStringCode check(&model, "PJLInfo", "CNAM");
  kpfuzz::Check(check.SingleByteRanges().size() <= MaxBytes(model.values[0]));
  kpfuzz::Check(check.DoubleByteRanges().size() <= MaxBytes(model.values[1]));
  kpfuzz::Check(check.SingleByteRefused().size() <= MaxBytes(model.values[2]));
  kpfuzz::Check(check.DoubleByteRefused().size() <= MaxBytes(model.values[3]));

  const std::string text(input);  // owns the NUL that ends it
  const bool valid = check.IsValidA(text.c_str());
  if (check.SingleByteRanges().empty() && check.DoubleByteRanges().empty()) kpfuzz::Check(valid);
  const std::u16string wide = compat::Utf8ToUtf16(text);
  const bool validWide = check.IsValidW(wide.c_str(), (text.size() & 1) != 0);
  if (check.SingleByteRanges().empty() && check.DoubleByteRanges().empty()) kpfuzz::Check(validWide);

  // The text rules over the same bytes, flags and limits taken from the text.
  const uint32_t flags = text.size() > 1 ? uint32_t(uint8_t(text[0])) << 12 | uint8_t(text[1]) : 0;
  const uint16_t maximum = text.size() > 2 ? uint8_t(text[2]) : 0;
  const uint16_t minimum = text.size() > 3 ? uint8_t(text[3]) & 0x0F : 0;
  std::string checked = text;
  uint16_t code = 0xFFFF;
  const int passed = Kppf::CheckJobInfoText(checked, flags, minimum, maximum, code);
  const std::string_view original(text.c_str());
  kpfuzz::Check(checked.size() <= original.size() && original.substr(0, checked.size()) == checked);
  kpfuzz::Check(code <= 3 && (passed == 0 || code == 0) && (passed == 1 || passed == 0));
  if (passed && maximum > 0 && !(flags & Kppf::kJobTextRejectLong)) kpfuzz::Check(checked.size() <= maximum);
  (void)Kppf::IsBlankText(text, flags);
  return 0;
}
