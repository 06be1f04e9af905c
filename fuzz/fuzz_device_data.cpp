// kp-fuzz-link: renderhook_core
// Any bytes as a device-data pair: a 32-bit little-endian length n, then n
// bytes of the .ddd and the rest as its .cdd (the framing of the seeds,
// render/testing/device_data_helpers.h). The pair is opened as the
// plug-in opens it; an opened pair answers its header, every property and
// every record of every kind by position (with and without the full flag),
// the first records again by id and through the item codes, without a read
// outside the file copies (AddressSanitizer) or a leak, and every record
// loaded is of the kind asked for and frees with its own kind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compat/memory.h"
#include "compat/testing/system.h"
#include "render/entry/device_data_query.h"
#include "render/entry/device_data_reader.h"
#include "render/entry/device_data_records.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void WriteFile(const std::u16string& path, const uint8_t* data, size_t size) {
  const std::filesystem::path host = compat::System::Current().MapPath(path);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Positions tried per kind: enough to pass the end of a small index.
constexpr WORD kPositions = 6;

void CheckRecord(WORD kind, render::DeviceDataRecord* record) {
  Check(record != nullptr);
  Check(record->kind == kind);
  WORD size = 0, type = 0;
  const void* value = nullptr;
  for (WORD n = 0; n < 4; ++n) render::GetDeviceDataItem(record, n, &size, &type, &value);
  const render::DeviceDataPair* margin1 = nullptr;
  const render::DeviceDataPair* margin2 = nullptr;
  Check((render::GetPaperRecordTables(record, &margin1, &margin2) == 0) == (kind == 10));
  Check(render::FreeDeviceDataRecord(&record, kind) == 0);
  Check(record == nullptr);
}

void ReadEverything(render::DeviceDataReader* ddd, render::DeviceDataReader* cdd) {
  for (render::DeviceDataReader* reader : {ddd, cdd}) {
    render::DeviceDataHeaderRecord* header = nullptr;
    if (render::ReadDeviceDataHeader(reader, &header) == 0) render::FreeDeviceDataRecord(&header, -1);
  }
  for (WORD id = 0; id <= 42; ++id) {
    for (WORD index = 0; index < 3; ++index) {
      render::ReadDeviceDataInt(ddd, id, 2, index);
      if (WCHAR* text = render::ReadDeviceDataString(ddd, id, index)) GlobalFree(text);
    }
  }
  for (WORD kind = 0; kind <= 26; ++kind) {
    for (int full = 0; full <= 1; ++full) {
      for (WORD position = 1; position <= kPositions; ++position) {
        render::DeviceDataRecord* record = nullptr;
        const WORD status = render::LoadDeviceDataRecord(full, ddd, cdd, kind, position, &record);
        Check(status == 0 || record == nullptr);
        if (status != 0) continue;
        const WORD id = record->id;
        CheckRecord(kind, record);
        record = nullptr;
        if (render::LoadDeviceDataRecordById(full, ddd, cdd, kind, id, &record) == 0) CheckRecord(kind, record);
      }
    }
  }
  // The value asked for: 1, zero-filled far enough for every value type the
  // option search compares (a caller passes a value of the setting's type;
  // the search reads at most 4 bytes of it, or a wide string to its NUL).
  alignas(4) BYTE value[16] = {1};
  for (WORD code : {WORD{1}, WORD{259}, WORD{274}, WORD{4097}, WORD{0x8001}, WORD{0x8002}, WORD{0x8003}, WORD{0x800B}}) {
    for (const void* v : {static_cast<const void*>(nullptr), static_cast<const void*>(value)}) {
      WORD kind = 0;
      void* result = nullptr;
      if (render::QueryDeviceData(1, ddd, cdd, code, v, &kind, &result) != 0) {
        Check(result == nullptr);
        continue;
      }
      if (code == 1 || code == 259) {
        GlobalFree(result);
      } else {
        CheckRecord(kind, static_cast<render::DeviceDataRecord*>(result));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 1 << 20) return 0;
  size_t dddSize = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8 |
                   static_cast<size_t>(data[2]) << 16 | static_cast<size_t>(data[3]) << 24;
  if (dddSize > size - 4) dddSize = size - 4;
  static const std::u16string folder = compat::System::Current().driverDirectory() + u"\\";
  WriteFile(folder + u"fuzz.ddd", data + 4, dddSize);
  WriteFile(folder + u"fuzz.cdd", data + 4 + dddSize, size - 4 - dddSize);
  render::DeviceDataReader ddd{}, cdd{};
  const std::u16string path = folder + u"fuzz.ddd";
  if (render::OpenDeviceDataFiles(path.c_str(), &ddd, &cdd) != 0) {
    Check(ddd.loaded == nullptr && cdd.loaded == nullptr && ddd.pool == nullptr);
    return 0;
  }
  ReadEverything(&ddd, &cdd);
  Check(render::CloseDeviceDataReader(&cdd) == 0);
  Check(render::CloseDeviceDataReader(&ddd) == 0);
  return 0;
}
