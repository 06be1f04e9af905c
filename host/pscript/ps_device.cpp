/*
 * Connects the PostScript driver to a printer. PostScriptPaperOf turns a DEVMODE and the core's
 * feature tables into the sheet the driver works with. The device passes document and page calls
 * on to the driver, which gathers the job in memory, and sends the finished job to the printer in
 * one write when the document ends. It answers the query for its DEVMODE itself and leaves other
 * escapes to the driver.
 */
#include "host/pscript/ps_device.h"

#include <cstring>

#include "compat/spooler.h"
#include "host/standin/core_helper.h"

namespace kphost {
namespace {

bool Int32s(const CoreAttributes& attributes, const char* name, DWORD type, size_t count, int32_t* out) {
  const auto it = attributes.find(name);
  // The size must match exactly, 8 bytes for a size and 16 for a rectangle; on a mismatch out
  // stays untouched.
  if (it == attributes.end() || it->second.type != type || it->second.data.size() != count * 4) return false;
  std::memcpy(out, it->second.data.data(), count * 4);
  return true;
}

constexpr ULONG kEscQueryCoreDevmode = 0x4B51446D;  // "KQDm"
constexpr int32_t kCoreDevmodeSelector = 4;

}  // namespace

bool PostScriptPaperOf(const std::vector<BYTE>& devmode, const CoreTables& tables, PostScriptPaper& paper,
                       std::string& error) {
  // Checked first, because the copy below reads a whole DEVMODEW.
  if (devmode.size() < sizeof(DEVMODEW)) {
    error = "the DC has no DEVMODE of the PostScript core";
    return false;
  }
  DEVMODEW dm;
  std::memcpy(&dm, devmode.data(), sizeof dm);
  StandInCoreHelperPS helper(tables);
  const char* option = nullptr;
  if (helper.GetOption(reinterpret_cast<const DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()),
                       "PageSize", &option) != S_OK ||
      !option) {
    error = "the DEVMODE is not the PostScript core's (no PageSize in it)";
    return false;
  }
  const size_t feature = tables.FindFeature("PageSize");
  // FindOption is not called when the feature itself is missing.
  const size_t index = feature == CoreTables::npos ? CoreTables::npos : tables.FindOption(feature, option);
  if (index == CoreTables::npos) {
    error = std::string("the PostScript core has no paper ") + option;
    return false;
  }
  const CoreAttributes& attributes = tables.features[feature].options[index].attributes;
  int32_t size[2] = {}, area[4] = {};
  // The area is left, top, right, bottom with y upwards, so top must exceed bottom, and all four
  // edges must lie on the sheet.
  if (!Int32s(attributes, "PaperDimension", kADT_SIZE, 2, size) ||
      !Int32s(attributes, "ImageableArea", kADT_RECT, 4, area) || size[0] <= 0 || size[1] <= 0 ||
      area[0] < 0 || area[3] < 0 || area[0] >= area[2] || area[3] >= area[1] || area[2] > size[0] ||
      area[1] > size[1]) {
    error = std::string("the paper ") + option + " has no size and imageable area inside it";
    return false;
  }
  // Filled in after the last check, so a refused DEVMODE leaves the caller's paper as it was.
  paper.name = option;
  paper.width = size[0];
  paper.height = size[1];
  paper.left = area[0];
  paper.top = area[1];
  paper.right = area[2];
  paper.bottom = area[3];
  // dmPrintQuality can hold a negative quality code instead of dots per inch; that and zero give
  // 600.
  paper.resolution = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : 600;
  paper.landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
  return true;
}

PostScriptDevice::PostScriptDevice(HANDLE printer, PostScriptPaper paper, std::vector<BYTE> devmode)
    : printer_(printer), driver_(std::move(paper)), devmode_(std::move(devmode)) {}

bool PostScriptDevice::StartDoc(const std::u16string& document, DWORD jobId) {
  jobId_ = jobId;
  return driver_.StartDoc(document);
}

bool PostScriptDevice::StartPage() { return driver_.StartPage(); }

bool PostScriptDevice::SendPage() { return driver_.EndPage(); }

bool PostScriptDevice::EndDoc(bool aborted) {
  if (!driver_.EndDoc(aborted)) return false;
  // An aborted job sends nothing to the printer.
  if (aborted) return true;
  std::string job = driver_.job();
  DWORD written = 0;
  // A partial write counts as a failure.
  return WritePrinter(printer_, job.data(), static_cast<DWORD>(job.size()), &written) && written == job.size();
}

ULONG PostScriptDevice::Escape(ULONG code, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  if (code != kEscQueryCoreDevmode) return driver_.Escape(code, inputSize, input);
  int32_t selector = 0;
  if (!input || inputSize != 8) return 0;
  std::memcpy(&selector, input, 4);
  if (selector != kCoreDevmodeSelector || devmode_.empty()) return 0;
  // A missing or too small buffer is left unwritten, but the size is still returned so the caller
  // can allocate and ask again.
  if (output && outputSize >= devmode_.size()) std::memcpy(output, devmode_.data(), devmode_.size());
  return static_cast<ULONG>(devmode_.size());
}

bool PostScriptDevice::Reset(const std::vector<BYTE>& devmode) {
  devmode_ = devmode;
  return true;
}

}  // namespace kphost
