/*
 * Keeps one maker function for the process and passes each request for a run on to it, answering
 * null while none is set.
 */
#include "framework/platform/adc_information_control.h"

namespace Kppf {

namespace {
AdcControlMaker g_adcControlMaker = nullptr;
}  // namespace

CADCInfomationControl::CADCInfomationControl(UINT_PTR ownerOrMode, IDataMgr* dataMgr)
    : m_dataMgr(dataMgr), m_ownerOrMode(ownerOrMode) {}

CADCInfomationControl::~CADCInfomationControl() = default;

// Replaces the earlier maker; runs already made belong to their callers.
void SetAdcControlMaker(AdcControlMaker maker) { g_adcControlMaker = maker; }

std::unique_ptr<CADCInfomationControl> MakeAdcControl(UINT_PTR ownerOrMode, IDataMgr* dataMgr) {
  return g_adcControlMaker ? g_adcControlMaker(ownerOrMode, dataMgr) : nullptr;
}

}  // namespace Kppf
