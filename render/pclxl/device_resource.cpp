/*
 * Copies a file byte for byte into the job's output, with its name looked up in the device data
 * the PDEV holds. The name, the folder, the file and the buffer are settled before a byte is
 * written, so a failure there leaves the job untouched. A read loop then gathers blocks and passes
 * them on until the file ends or a read fails.
 */
#include "render/pclxl/device_resource.h"

#include <string>

#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/memory.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/host_process.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_output_start.h"
#include "render/job/work_files.h"

namespace render {
namespace {

// Read-only and without sharing; never made when it is not there.
HANDLE OpenExistingForReading(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD kBlockBytes = 16384;
constexpr DWORD kReadBytes = 512;

// The text after the last separator of `name`; empty when that is no file
// name.
std::u16string BaseName(const WCHAR* name) {
  std::u16string text(name);
  const size_t cut = text.find_last_of(u"\\/:");
  if (cut != std::u16string::npos) text.erase(0, cut + 1);
  if (text == u"." || text == u"..") text.clear();
  return text;
}

}  // namespace

int SendDeviceResourceFile(RenderPdev* pdev) {
  if (!pdev || !pdev->DddFile) return -1;
  WCHAR* stored = ReadDeviceDataString(pdev->DddFile, kDevicePropertyResourceFile, 0);
  if (!stored) return -1;
  const std::u16string name = BaseName(stored);
  GlobalFree(stored);
  WCHAR folder[kModuleDirectoryChars] = {};
  // The folder and the name are joined below without a separator in between, so the folder text
  // has to end with its own.
  if (name.empty() || GetModuleDirectory(folder, kModuleDirectoryChars) == 0) return -1;
  const std::u16string path = std::u16string(folder) + name;
  HANDLE file = OpenExistingForReading(path.c_str());
  if (file == INVALID_HANDLE_VALUE) return -1;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, kBlockBytes));
  if (!block) {
    CloseHandle(file);
    return -1;
  }
  int result = 0;
  for (bool end = false; !end;) {
    DWORD filled = 0;
    while (filled < kBlockBytes) {
      DWORD read = 0;
      if (!ReadWorkFile(file, block + filled, kReadBytes, &read) || read == 0) {
        end = true;
        break;
      }
      filled += read;
    }
    // The last, partly filled block goes out here too: 40000 bytes leave as 16384, 16384 and 7232.
    // A file that ends on a block boundary has one more round with nothing filled, which sends
    // nothing.
    if (filled > 0 && result == 0 && WriteJobOutputData(pdev, filled, block) != 0) result = -1;
  }
  GlobalFree(block);
  CloseHandle(file);
  return result;
}

}  // namespace render
