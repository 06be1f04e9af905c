// kp-fuzz-link: kphost_standin
// The stand-in core drivers' merge and convert of a DEVMODE an application
// or a document hands in, over the sample model's features. Input layout:
//   byte 0    bit 0: PostScript core (else Unidrv); bit 1: convert (else
//             merge); bit 2: the rest is laid over a DEVMODE the core made
//             (byte-wise exclusive or, from its start), else it is the
//             DEVMODE itself
//   byte 1    bytes given to the core: the input's length minus this
//   the rest  the input DEVMODE
// The input buffer is exactly as large as its bytes, so the sanitizer sees
// any read past it. Properties: the input is never written; the answer is
// TRUE, or FALSE with ERROR_INVALID_PARAMETER and the output holding the
// defaults; the plug-in bytes of the output are never touched; the output
// stays a DEVMODE of this core whose public fields follow its options.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/standin/core_helper.h"

namespace {

using kpfuzz::Check;

constexpr char kUnidrv[] =
    "feature Orientation\noption PORTRAIT\noption LANDSCAPE_CC90\n"
    "feature PaperSize\noption LETTER\noption A4\noption Custom\n"
    "option-attribute PaperDimension size 100000 150000\ndefault A4\n"
    "feature InputBin\noption AUTO\noption TRAY1\noption MANUAL\n"
    "feature Resolution\noption Option300dpi\noption Option600dpi\noption 600x1200dpi\ndefault Option600dpi\n"
    "feature Duplex\noption NONE\noption VERTICAL\noption HORIZONTAL\n"
    "feature Collate\noption ON\noption OFF\n"
    "feature ColorMode\noption Mono\noption Color\n"
    "feature MediaType\noption PLAIN\noption TRANSPARENCY\n"
    "constraint MediaType TRANSPARENCY Duplex VERTICAL\n"
    "font Arial = Helvetica\n";
constexpr char kPostScript[] =
    "feature %Orientation\noption Portrait\noption Landscape\n"
    "feature PageSize\noption Letter\noption A4\noption Postcard\n"
    "option-attribute PaperDimension size 283 420\n"
    "feature InputSlot\noption Auto\noption Tray1\n"
    "feature Resolution\noption 300dpi\noption 600dpi\n"
    "feature Duplex\noption None\noption DuplexNoTumble\noption DuplexTumble\n"
    "feature Collate\noption True\noption False\n"
    "feature ColorModel\noption Gray\noption CMYK\n";

constexpr size_t kPluginBytes = 24;

kphost::CoreTables Tables(const char* text) {
  kphost::CoreTables tables;
  std::string error;
  Check(kphost::ParseCoreTables(text, tables, error));
  return tables;
}

std::vector<kphost::CoreForm> Forms() {
  return {{u"Letter", {215900, 279400}}, {u"Legal", {215900, 355600}}, {u"A4", {210000, 297000}}};
}

template <class Helper>
void Exercise(Helper& helper, uint8_t mode, size_t cut, const uint8_t* data, size_t size) {
  std::vector<BYTE> input;
  if ((mode & 4) != 0) {
    input = helper.MakeDevmode(size % 64);
    for (size_t i = 0; i < size && i < input.size(); ++i) input[i] ^= data[i];
  } else {
    input.assign(data, data + size);
  }
  if (cut > input.size()) cut = input.size();
  input.resize(input.size() - cut);
  const std::vector<BYTE> inputBefore = input;

  std::vector<BYTE> out = helper.MakeDevmode(kPluginBytes);
  for (size_t i = 0; i < kPluginBytes; ++i) out[out.size() - kPluginBytes + i] = static_cast<BYTE>(0xA0 + i);
  const std::vector<BYTE> pluginBefore(out.end() - kPluginBytes, out.end());
  auto* outDevmode = reinterpret_cast<DEVMODEW*>(out.data());
  const auto* in = input.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(input.data());
  // An empty input stands for one too small to hold a header.
  std::vector<BYTE> tiny(1, 0);
  if (in == nullptr) in = reinterpret_cast<const DEVMODEW*>(tiny.data());
  const DWORD inSize = input.empty() ? 1 : static_cast<DWORD>(input.size());

  SetLastError(0);
  const BOOL ok = (mode & 2) != 0 ? helper.ConvertDevmode(in, inSize, outDevmode, static_cast<DWORD>(out.size()))
                                  : helper.MergeDevmode(in, inSize, outDevmode, static_cast<DWORD>(out.size()));
  Check(input == inputBefore);
  Check(std::vector<BYTE>(out.end() - kPluginBytes, out.end()) == pluginBefore);
  if (!ok) {
    Check(GetLastError() == ERROR_INVALID_PARAMETER);
    const std::vector<BYTE> defaults = helper.MakeDevmode(kPluginBytes);
    Check(std::memcmp(out.data(), defaults.data(), out.size() - kPluginBytes) == 0);
    return;
  }
  // Every feature reads back an option of the table.
  const kphost::CoreTables& tables = helper.Tables();
  std::vector<PRINT_FEATURE_OPTION> pairs;
  for (const kphost::CoreFeature& feature : tables.features) {
    const char* option = nullptr;
    Check(helper.GetOption(outDevmode, static_cast<DWORD>(out.size()), feature.keyword.c_str(), &option) == S_OK);
    Check(tables.FindOption(tables.FindFeature(feature.keyword), option) != kphost::CoreTables::npos);
  }
  // After a merge the public fields follow the options: merging the output
  // into a fresh DEVMODE gives the same options and fields.
  if ((mode & 2) == 0) {
    std::vector<BYTE> again = helper.MakeDevmode(kPluginBytes);
    Check(helper.MergeDevmode(outDevmode, static_cast<DWORD>(out.size()), reinterpret_cast<DEVMODEW*>(again.data()),
                              static_cast<DWORD>(again.size())) == TRUE);
    Check(std::memcmp(again.data(), out.data(), out.size() - kPluginBytes) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kphost::StandInCoreHelperUni* uni = [] {
    auto* helper = new kphost::StandInCoreHelperUni(Tables(kUnidrv));
    helper->SetForms(Forms());
    helper->SetDeviceName(u"Fuzz Printer");
    return helper;
  }();
  static kphost::StandInCoreHelperPS* ps = [] {
    auto* helper = new kphost::StandInCoreHelperPS(Tables(kPostScript));
    helper->SetForms(Forms());
    return helper;
  }();
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const size_t cut = data[1];
  if ((mode & 1) != 0) {
    Exercise(*ps, mode, cut, data + 2, size - 2);
  } else {
    Exercise(*uni, mode, cut, data + 2, size - 2);
  }
  return 0;
}
