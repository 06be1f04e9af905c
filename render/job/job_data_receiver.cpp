#include "render/job/job_data_receiver.h"

#include <cstring>
#include <string>

#include "compat/memory.h"
#include "framework/constraints/settings_predicates.h"

namespace render {

CJobDataReceiverBase::~CJobDataReceiverBase() {
  for (JobDataWorkBuffer& buffer : workBuffers) {
    if (buffer.data) GlobalFree(buffer.data);
    buffer = {};
  }
}

void CJobDataReceiverBase::ApplyFeatureOptions(Kppf::IDeviceModelMgr& model) {
  if (!HasFeatureOptionPairs()) return;
  Kppf::ApplyFeatureOptionPairs(model, workBuffers[1].size, workBuffers[1].data);
}

bool SetJobInfoFromRecord(Kppf::CJobInfoTable& table, DWORD, const BYTE* record) {
  if (!record) return false;
  int16_t flags = 0;
  std::memcpy(&flags, record, sizeof flags);
  table.SetInt16(26, flags);
  struct Field {
    int entry;
    size_t offset;
  };
  static constexpr Field kFields[] = {{27, 2}, {28, 67}, {29, 132}, {30, 197}, {31, 262}, {32, 327}, {33, 588}};
  for (const Field& field : kFields) {
    const char* text = reinterpret_cast<const char*>(record + field.offset);
    const void* end = std::memchr(text, 0, kJobAttributeRecordSize - field.offset);
    // A text without its NUL inside the record is not taken.
    if (!end) continue;
    table.SetString(field.entry, std::string(text, static_cast<const char*>(end)).c_str());
  }
  return true;
}

}  // namespace render
