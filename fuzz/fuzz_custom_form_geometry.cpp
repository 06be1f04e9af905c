// kp-fuzz-link: sheetui_core kppf
// The numbers of the custom paper-size dialog from whatever the stores and
// the description hand back: sizes in every unit, the range text, the
// preview outline against the largest form and the size column of a stored
// form's text. The shown numbers and the range text stay within their
// limits, the preview's enlargement ends and its outline stays inside the
// control, and the size column is the part of the text inside its last
// parentheses.
//
// Input: one byte for the unit, two bytes for the client size (each 0 to
// 255), six little-endian 32-bit numbers (the range's width minimum and
// maximum, length minimum and maximum, then a record's width and length in
// micrometres), the two "*MaxValue:" texts each up to a NUL, one UTF-16
// little-endian unit for "DecimalComma", then the size text as UTF-16
// little-endian units; an odd last byte is dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/paper/custom_form_texts.h"

namespace {

using kpfuzz::Check;

class NumbersDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  std::u16string separator;
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    if (feature != "DecimalComma") return E_FAIL;
    option = separator;
    return S_OK;
  }
  bool GetResourceDllName(const std::string&, std::u16string& list) override {
    list = u"strings";
    return true;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    switch (id) {
      case sheetui::kCustomFormNumberTemplateId: text = u"%1.%2"; return true;
      case sheetui::kCustomFormRangeTemplateId: text = u"%1 - %2 %3 x %4 - %5 %6"; return true;
      case sheetui::kUnitNameMillimetreId: text = u"mm"; return true;
      case sheetui::kUnitNameInchId: text = u"in"; return true;
      case sheetui::kUnitNamePointId: text = u"pt"; return true;
      default: return false;
    }
  }
};

int32_t Int32At(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return static_cast<int32_t>(v);
}

// A NUL-ended text at `at`, moving past its NUL.
std::string TextAt(const uint8_t* data, size_t size, size_t& at) {
  std::string text;
  while (at < size && data[at] != 0 && text.size() < 64) text += static_cast<char>(data[at++]);
  if (at < size) ++at;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 + 24) return 0;
  const auto unit = static_cast<sheetui::CustomFormUnit>(data[0] % 3);
  const int32_t clientWidth = data[1];
  const int32_t clientHeight = data[2];
  sheetui::CustomFormRange range{Int32At(data + 3), Int32At(data + 7), Int32At(data + 11), Int32At(data + 15)};
  const int32_t width = Int32At(data + 19) / 100;
  const int32_t length = Int32At(data + 23) / 100;
  size_t at = 27;
  const std::string maxWidth = TextAt(data, size, at);
  const std::string maxLength = TextAt(data, size, at);
  NumbersDataMgr dm;
  if (at + 1 < size) {
    dm.separator = std::u16string(1, static_cast<char16_t>(data[at] | data[at + 1] << 8));
    at += 2;
  }
  std::u16string sizeText;
  for (; at + 1 < size; at += 2) sizeText += static_cast<char16_t>(data[at] | data[at + 1] << 8);

  for (int32_t value : {range.widthMin, range.widthMax, width, length}) {
    Check(sheetui::CustomFormValueText(&dm, value, unit).size() <= 128);
  }
  Check(sheetui::BuildCustomFormRangeText(&dm, range, unit).size() <= 127);

  const double largestWidth = std::strtod(maxWidth.c_str(), nullptr);
  const double largestLength = std::strtod(maxLength.c_str(), nullptr);
  int32_t right = -1, bottom = -1;
  if (sheetui::CustomFormPreviewOutline(largestWidth, largestLength, width, length, clientWidth, clientHeight, right,
                                        bottom)) {
    Check(right >= 0 && right <= clientWidth && bottom >= 0 && bottom <= clientHeight);
  }

  const std::u16string column = sheetui::CustomFormSizeColumnText(sizeText);
  const size_t open = sizeText.rfind(u'(');
  if (open == std::u16string::npos) {
    Check(column == sizeText);
  } else {
    Check(column.find(u'(') == std::u16string::npos);
    Check(sizeText.compare(open + 1, column.size(), column) == 0);
    Check(open + 1 + column.size() + 1 == sizeText.size() || column.empty());
  }
  return 0;
}
