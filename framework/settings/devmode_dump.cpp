/*
 * Writes DEVMODE contents to a log stream as a heading followed by label and value lines. The
 * public dump walks the structure's fields under the guard of its own dmSize, and the fields dump
 * tests dmFields against a table of bits. The two private dumps are thin adapters: each wraps its
 * source's option and attribute calls in lambdas and hands them to DumpPrivate, which holds the
 * skipping, failure and masking rules for both. Nothing is kept between calls.
 */
#include "framework/settings/devmode_dump.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/model/device_model_mgr.h"
#include "framework/platform/debug_log.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/device_model.h"

namespace Kppf {
namespace {

// Stops at the NUL or at maxUnits, whichever comes first, because a DEVMODE name that fills its
// array has no terminator.
std::string Utf8Of(const WCHAR* text, size_t maxUnits) {
  size_t n = 0;
  while (n < maxUnits && text[n] != 0) ++n;
  return WideToUtf8(std::u16string(text, n));
}

// Text of an ASCII attribute answer, bounded by its reported size.
std::string AttributeText(HRESULT hr, const void* data, DWORD size) {
  // An unanswered attribute becomes an empty text, which equals neither "PS" nor "Encrypt" in
  // DumpPrivate.
  if (FAILED(hr) || !data) return {};
  const char* text = static_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

bool NamesSecret(const std::string& feature) {
  return feature.find("Password") != std::string::npos || feature.find("PIN") != std::string::npos;
}

// The four-feature dump over two ways of asking.
template <class GetOption, class GetAttribute>
void DumpPrivate(std::ostream& log, GetOption getOption, GetAttribute getAttribute) {
  log << "<PrivateDevmode>\n";
  log.flush();
  for (const char* feature : {"OutputBin", "OutputMethod", "OutputColor", "BypassPaperType"}) {
    // The keyword is compared first, so PDLKind is queried for this one feature. The skip comes
    // before getOption, so a PS device gets no failure line for it either.
    if (std::strcmp(feature, "BypassPaperType") == 0 && getAttribute("PDLKind", "DefaultOption") == "PS") continue;
    // Reset for each feature, so a call that succeeds without setting it counts as a failure and
    // does not repeat the previous option.
    const char* option = nullptr;
    if (FAILED(getOption(feature, &option)) || !option) {
      log << "Failed to get the setting of " << feature << "\n";
      log.flush();
      continue;
    }
    // option is read after this attribute query, so the lent text has to stay valid across it.
    const bool secret = NamesSecret(feature) || getAttribute(feature, "*Security:") == "Encrypt";
    WriteDumpLine(log, feature, secret ? "***" : option);
  }
}

}  // namespace

void DumpPublicDevmode(std::ostream& log, const DEVMODEW* devmode) {
  if (!devmode) {
    log << "lpDevmode = NULL\n";
    log.flush();
    return;
  }
  log << "<PublicDevmode>\n";
  log.flush();
  // dmSize is read before any limit is known, so the memory must reach at least this far.
  const size_t size = devmode->dmSize;
  // A field is shown when it lies inside the DEVMODE's own size.
  auto inside = [size](size_t offset, size_t length) { return offset + length <= size; };
// The member name doubles as the label, and type decides how the bits print: 0xFFFE is -2 as
// int16_t and 65534 as uint16_t. The macro relies on log, devmode and inside from this function.
#define KP_DUMP_FIELD(field, type)                                                                     \
  if (inside(offsetof(DEVMODEW, field), sizeof(devmode->field))) {                                     \
    WriteDumpLine(log, #field, std::to_string(static_cast<type>(devmode->field)));                     \
  }
  if (inside(offsetof(DEVMODEW, dmDeviceName), sizeof(devmode->dmDeviceName))) {
    WriteDumpLine(log, "dmDeviceName", Utf8Of(devmode->dmDeviceName, CCHDEVICENAME));
  }
  KP_DUMP_FIELD(dmSpecVersion, uint16_t)
  KP_DUMP_FIELD(dmDriverVersion, uint16_t)
  KP_DUMP_FIELD(dmSize, uint16_t)
  KP_DUMP_FIELD(dmDriverExtra, uint16_t)
  KP_DUMP_FIELD(dmFields, uint32_t)
  KP_DUMP_FIELD(dmOrientation, int16_t)
  KP_DUMP_FIELD(dmPaperSize, int16_t)
  KP_DUMP_FIELD(dmPaperLength, int16_t)
  KP_DUMP_FIELD(dmPaperWidth, int16_t)
  KP_DUMP_FIELD(dmScale, int16_t)
  KP_DUMP_FIELD(dmCopies, int16_t)
  KP_DUMP_FIELD(dmDefaultSource, int16_t)
  KP_DUMP_FIELD(dmPrintQuality, int16_t)
  KP_DUMP_FIELD(dmColor, int16_t)
  KP_DUMP_FIELD(dmDuplex, int16_t)
  KP_DUMP_FIELD(dmYResolution, int16_t)
  KP_DUMP_FIELD(dmTTOption, int16_t)
  KP_DUMP_FIELD(dmCollate, int16_t)
  if (inside(offsetof(DEVMODEW, dmFormName), sizeof(devmode->dmFormName))) {
    WriteDumpLine(log, "dmFormName", Utf8Of(devmode->dmFormName, CCHFORMNAME));
  }
  KP_DUMP_FIELD(dmLogPixels, uint16_t)
  KP_DUMP_FIELD(dmBitsPerPel, uint32_t)
  KP_DUMP_FIELD(dmPelsWidth, uint32_t)
  KP_DUMP_FIELD(dmPelsHeight, uint32_t)
  KP_DUMP_FIELD(dmDisplayFlags, uint32_t)
  KP_DUMP_FIELD(dmDisplayFrequency, uint32_t)
  KP_DUMP_FIELD(dmICMMethod, uint32_t)
  KP_DUMP_FIELD(dmICMIntent, uint32_t)
  KP_DUMP_FIELD(dmMediaType, uint32_t)
  KP_DUMP_FIELD(dmDitherType, uint32_t)
  KP_DUMP_FIELD(dmReserved1, uint32_t)
  KP_DUMP_FIELD(dmReserved2, uint32_t)
  KP_DUMP_FIELD(dmPanningWidth, uint32_t)
  KP_DUMP_FIELD(dmPanningHeight, uint32_t)
#undef KP_DUMP_FIELD
}

// Reads dmFields without consulting dmSize, so a zero dmSize does not matter here.
void DumpDevmodeFields(std::ostream& log, const DEVMODEW* devmode) {
  if (!devmode) {
    log << "lpDevmode = NULL\n";
    log.flush();
    return;
  }
  // The labels are the log's own spelling; readers of old logs rely on it.
  static const struct {
    DWORD bit;
    const char* label;
  } kRows[] = {
      {0x1, "dmOrientation"},         {0x2, "dmPaperSize"},       {0x4, "dmPaperLength"},
      {0x8, "dmPaperWidth"},          {0x10, "dmScale"},          {0x20, "dmPosition"},
      {0x40, "dmNup"},                {0x80, "dmDisplayOrientation"}, {0x100, "dmCopies"},
      {0x200, "dmDefaultSource"},     {0x400, "dmPrintQuality"},  {0x800, "dmColor"},
      {0x1000, "dmDuplex"},           {0x2000, "dmYResolution"},  {0x4000, "dmTTOption"},
      {0x8000, "dmCollate"},          {0x10000, "dmFormName"},    {0x20000, "dmLogPixels"},
      {0x40000, "dmBitsPerPel"},      {0x80000, "dmPelsWidth"},   {0x100000, "dmPelsheight"},
      {0x200000, "dmDisplayFlags"},   {0x400000, "dmDisplayFrequen"}, {0x800000, "dmICMMetHod"},
      {0x1000000, "dmICMintent"},     {0x2000000, "dmMediaType"}, {0x4000000, "dmDitherType"},
      {0x10000000, "dmPanningHeight"}, {0x20000000, "dmDisplayFixedOutPut"},
  };
  log << "<dmFields>\n";
  log.flush();
  // Rows come out in table order, set or not. A set bit without a row, such as 0x8000000, leaves
  // no line.
  for (const auto& row : kRows) WriteDumpLine(log, row.label, (devmode->dmFields & row.bit) ? "ON" : "OFF");
}

void DumpPrivateDevmodeFromDevice(std::ostream& log, CDeviceModel& model) {
  DumpPrivate(
      log, [&](const char* feature, const char** option) { return model.GetOption(feature, option); },
      [&](const char* feature, const char* attribute) {
        DWORD type = 0;
        const void* data = nullptr;
        DWORD size = 0;
        const HRESULT hr = model.GetFeatureAttribute(feature, attribute, &type, &data, &size);
        return AttributeText(hr, data, size);
      });
}

// Differs from the device variant just in the calls it wraps, so both logs read alike for the same
// answers.
void DumpPrivateDevmodeFromModelMgr(std::ostream& log, IDeviceModelMgr& manager) {
  DumpPrivate(
      log, [&](const char* feature, const char** option) { return manager.GetCurrentOptionA(feature, option); },
      [&](const char* feature, const char* attribute) {
        DWORD type = 0;
        const void* data = nullptr;
        DWORD size = 0;
        const HRESULT hr = manager.GetFeatureAttributeA(feature, attribute, &type, &data, &size);
        return AttributeText(hr, data, size);
      });
}

}  // namespace Kppf
