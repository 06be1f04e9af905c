#include "framework/platform/adc_information_control.h"

namespace Kppf {

CADCInfomationControl::CADCInfomationControl(UINT_PTR ownerOrMode, IDataMgr* dataMgr)
    : m_dataMgr(dataMgr), m_ownerOrMode(ownerOrMode) {}

CADCInfomationControl::~CADCInfomationControl() = default;

}  // namespace Kppf
