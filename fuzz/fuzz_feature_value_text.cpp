// kp-fuzz-link: kppf
// Any text as the value text of a feature in a data block (the first byte
// chooses the feature, the rest up to a NUL is the text), through
// SetValueText of the typed and the pick-one feature objects:
// - a set never writes outside the field, and with a data area that ends
//   one byte short of the field it fails and writes nothing;
// - a failed set leaves the field as it was;
// - a text it takes reads back (GetValueText); that text sets a fresh field
//   to the same bytes (for floating types, whose text is rounded, to a value
//   with the same text) and reads back to itself; a pick-one feature reads
//   back the keyword that was set.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings/feature_on_devmode.h"
#include "fuzz/fuzz_printer.h"

namespace {

using kpfuzz::Check;

constexpr char kDescription[] =
    "*Feature: Char1\n{\n*DataType: CHAR\n*DefaultOption: a\n}\n"
    "*Feature: Char6\n{\n*DataType: CHAR(6)\n*DefaultOption: abc\n}\n"
    "*Feature: Short\n{\n*DataType: SHORT\n*DefaultOption: 0\n}\n"
    "*Feature: Long\n{\n*DataType: LONG\n*DefaultOption: 0\n}\n"
    "*Feature: Float\n{\n*DataType: FLOAT\n*DefaultOption: 1.5\n}\n"
    "*Feature: Double\n{\n*DataType: DOUBLE\n*DefaultOption: 2.25\n}\n"
    "*Feature: Bool\n{\n*DataType: BOOL\n*DefaultOption: True\n}\n"
    "*Feature: Bit\n{\n*DataType: BIT\n*DefaultOption: 0\n}\n"
    "*Feature: Byte\n{\n*DataType: BYTE\n*DefaultOption: 7\n}\n"
    "*Feature: Bytes5\n{\n*DataType: BYTE(5)\n*DefaultOption: 0102\n}\n"
    "*Feature: Word\n{\n*DataType: WORD\n*DefaultOption: 9\n}\n"
    "*Feature: Dword\n{\n*DefaultOption: 70000\n}\n"
    "*Feature: Str1\n{\n*DataType: STR(1)\n*DefaultOption: \"\"\n}\n"
    "*Feature: Str3\n{\n*DataType: STR(3)\n*DefaultOption: ab\n}\n"
    "*Feature: Str40\n{\n*DataType: STR(40)\n*DefaultOption: name\n}\n"
    "*Feature: PickWord\n{\n*DataType: WORD\n*InputType: PickOne\n*DefaultOption: Two\n"
    "*Option: One\n*Option: Two\n{\n*Value: 65535\n}\n*Option: Big\n{\n*Value: 65536\n}\n"
    "*Option: Neg\n{\n*Value: -1\n}\n}\n"
    "*Feature: PickChar\n{\n*DataType: CHAR\n*InputType: PickOne\n"
    "*Option: Low\n{\n*Value: -128\n}\n*Option: High\n{\n*Value: 127\n}\n*Option: Over\n{\n*Value: 128\n}\n}\n"
    "*Feature: PickLong\n{\n*DataType: LONG\n*InputType: PickOne\n"
    "*Option: Min\n{\n*Value: -2147483648\n}\n*Option: Past\n{\n*Value: 2147483648\n}\n*Option: Zero\n}\n"
    "*Feature: PickDword\n{\n*InputType: PickOne\n"
    "*Option: A\n{\n*Value: 4294967295\n}\n*Option: B\n{\n*Value: 4294967296\n}\n*Option: C\n{\n*Value: 3\n}\n"
    "*Option: D\n{\n*Value: 3\n}\n}\n"
    "*Feature: PickBool\n{\n*DataType: BOOL\n*InputType: PickOne\n*Option: Off\n{\n*Value: 0\n}\n"
    "*Option: On\n{\n*Value: 1\n}\n*Option: Two\n{\n*Value: 2\n}\n}\n"
    "*Feature: PickStr\n{\n*DataType: STR(4)\n*InputType: PickOne\n*Option: A\n}\n";

constexpr const char* kFeatures[] = {"Char1",  "Char6", "Short",  "Long",     "Float",    "Double",
                                     "Bool",   "Bit",   "Byte",   "Bytes5",   "Word",     "Dword",
                                     "Str1",   "Str3",  "Str40",  "PickWord", "PickChar", "PickLong",
                                     "PickDword", "PickBool", "PickStr"};
constexpr size_t kFeatureCount = sizeof kFeatures / sizeof kFeatures[0];
// Bytes before the field, which no set may touch.
constexpr DWORD kOffset = 3;

struct Feature {
  std::unique_ptr<Kppf::CFeatureOnDevmode> object;
  bool floating = false;
};

std::vector<Feature>& Features() {
  static std::vector<Feature>* features = [] {
    Kppf::CDeviceDescription_PlugIn_bin& description = *kpfuzz::Printer("valuetext", kDescription).description;
    auto* list = new std::vector<Feature>;
    for (const char* name : kFeatures) {
      Kppf::DescriptionNodeRef node;
      Check(description.FindChildByValue(nullptr, &node, "*Feature:", name) == S_OK);
      Kppf::FeatureDataRecord record;
      Check(Kppf::FillFeatureDataRecord(description, node, record));
      record.offset = kOffset;
      Feature f;
      f.floating = record.dataType == Kppf::kDataTypeFloat || record.dataType == Kppf::kDataTypeDouble;
      if (record.pickOne)
        f.object = std::make_unique<Kppf::CFeatureOnDevmode_pickOne>(record, &description);
      else
        f.object = std::make_unique<Kppf::CFeatureOnDevmode_any>(record, &description);
      list->push_back(std::move(f));
    }
    return list;
  }();
  return *features;
}

// A data area that ends where the field ends, `fill` in every byte.
std::vector<BYTE> Block(const Kppf::CFeatureOnDevmode& f, BYTE fill) {
  return std::vector<BYTE>(kOffset + f.GetTotalSize(), fill);
}

std::vector<BYTE> FieldOf(const std::vector<BYTE>& block) { return {block.begin() + kOffset, block.end()}; }

bool PrefixUntouched(const std::vector<BYTE>& block, BYTE fill) {
  for (DWORD i = 0; i < kOffset; ++i)
    if (block[i] != fill) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1024) return 0;
  Feature& feature = Features()[data[0] % kFeatureCount];
  Kppf::CFeatureOnDevmode& f = *feature.object;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // One byte short: refused, nothing written.
  if (f.GetTotalSize() > 0) {
    std::vector<BYTE> shortBlock(kOffset + f.GetTotalSize() - 1, 0xA5);
    const std::vector<BYTE> before = shortBlock;
    Check(!f.SetValueText(shortBlock, text.c_str()));
    Check(shortBlock == before);
  }

  std::vector<BYTE> block = Block(f, 0xEE);
  const bool taken = f.SetValueText(block, text.c_str());
  Check(PrefixUntouched(block, 0xEE));
  if (!taken) {
    Check(block == Block(f, 0xEE));
    return 0;
  }
  const char* readText = nullptr;
  Check(f.GetValueText(block, &readText) && readText != nullptr);
  const std::string first = readText;
  if (f.IsPickOne()) Check(first == text.c_str());

  std::vector<BYTE> again = Block(f, 0x5A);
  Check(f.SetValueText(again, first.c_str()));
  Check(PrefixUntouched(again, 0x5A));
  if (!feature.floating) Check(FieldOf(again) == FieldOf(block));
  const char* secondText = nullptr;
  Check(f.GetValueText(again, &secondText) && secondText != nullptr);
  Check(first == secondText);
  return 0;
}
