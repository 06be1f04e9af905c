// kp-fuzz-link: sheetui_core kppf
// Texts typed into the edit boxes: any text through the number check of a
// number box (its range and factor from the input), the "%d" form a valid
// text takes, the comma removal of the spin boxes, the character check of
// the single-byte and multi-byte boxes and the cut to a byte limit, each in
// the code pages 932 and 1252.
//
// A valid number text comes back as the plain decimal of a value in the
// range; the comma removal keeps every other character in order; a cut
// text is a prefix of the text that fits the limit and never ends in half
// a surrogate pair.
//
// Input: one byte for the byte limit, one for the range (its low bits the
// minimum -8..7, its high bits a width), one for the factor (1..4), then
// the text as UTF-16 little-endian units; an odd last byte is dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box_value.h"

namespace {

using kpfuzz::Check;

// A number feature's range.
class RangeInfo : public sheetui::CDspInfo {
 public:
  RangeInfo(Kppf::IDataMgr* dataMgr, int32_t minimum, int32_t maximum)
      : CDspInfo(dataMgr, nullptr), minimum_(minimum), maximum_(maximum) {}
  int32_t GetMinValue() override { return minimum_; }
  int32_t GetMaxValue() override { return maximum_; }

 private:
  int32_t minimum_;
  int32_t maximum_;
};

// The number of bytes `text` takes in `codePage`; -1 when it cannot be
// converted.
int Bytes(const std::u16string& text, UINT codePage) {
  if (text.empty()) return 0;
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  return n > 0 ? n : -1;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kpfuzz::RunSystem("value-text");
  if (size < 3) return 0;
  const uint32_t byteLimit = data[0];
  const int32_t minimum = static_cast<int32_t>(data[1] & 0x0F) - 8;
  const int32_t maximum = minimum + static_cast<int32_t>(data[1] >> 4) * 70;
  const int32_t factor = 1 + data[2] % 4;
  std::u16string text;
  for (size_t i = 3; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

  // The number check and its normal form.
  Kppf::testing::FailingDataMgr dataMgr;
  sheetui::CEditBox_Value box(nullptr, &dataMgr, nullptr, "EDT_Fuzz");
  box.SetDspInfo(std::make_unique<RangeInfo>(&dataMgr, minimum, maximum));
  box.SetFactor(factor);
  std::u16string number = text;
  if (!box.CheckValueText(number)) {
    Check(!number.empty() && number.size() <= 12);
    long long value = 0;
    size_t i = number[0] == u'-' ? 1 : 0;
    Check(i < number.size() && (number.size() == i + 1 || number[i] != u'0'));
    for (; i < number.size(); ++i) {
      Check(number[i] >= u'0' && number[i] <= u'9');
      value = value * 10 + (number[i] - u'0');
    }
    if (number[0] == u'-') value = -value;
    Check(value * factor >= minimum && value * factor <= maximum);
    Check(number != u"-0");
    // The normal form is a fixed point.
    std::u16string again = number;
    Check(!box.CheckValueText(again) && again == number);
  } else {
    Check(number == text);  // a refused text is left as it was
  }

  // The spin boxes' comma removal.
  const std::u16string stripped = sheetui::RemoveCommas(text);
  Check(stripped.find(u',') == std::u16string::npos);
  size_t at = 0;
  for (char16_t c : text) {
    if (c == u',') continue;
    Check(at < stripped.size() && stripped[at] == c);
    ++at;
  }
  Check(at == stripped.size());

  // The character checks and the byte cut, in both code pages.
  for (const char* codePage : {"932", "1252"}) {
    Kppf::testing::ScriptedModelMgr model;
    model.current["pfsst_FeatureSet"] = "Set";
    model.optionAttributes[{"pfsst_FeatureSet", "Set", "*CodePage:"}] = {codePage};
    model.featureAttributes[{"Name", "*MinMaxSb:"}] = {"0x20,0x7E"};
    model.featureAttributes[{"Name", "*MinMaxDb:"}] = {"0x81,0x40,0x9F,0xFC"};
    const Kppf::CCheckStringCode checker(&model, "Name");
    const bool multi = checker.IsValidW(text.c_str(), false);
    const bool single = checker.IsValidW(text.c_str(), true);
    Check(!single || multi);  // what passes single-byte only passes with double bytes too
    const UINT page = Kppf::GetModelCodePage(model);
    std::u16string cut = text;
    const bool changed = Kppf::TruncateToByteLimit(cut, page, byteLimit);
    Check(changed == (cut != text));
    Check(text.compare(0, cut.size(), cut) == 0);
    if (changed) {
      const int bytes = Bytes(cut, page);
      Check(bytes >= 0 && static_cast<uint32_t>(bytes) <= byteLimit);
      // Never half a pair: the cut does not fall between a high and a low
      // surrogate.
      Check(cut.empty() || !(IsHigh(cut.back()) && IsLow(text[cut.size()])));
    }
  }
  return 0;
}
