#include "render/job/job_data_receiver.h"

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

}  // namespace render
