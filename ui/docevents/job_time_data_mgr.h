// The data manager of one job-time check: made on the stack over the job
// object's settings model, with a layout handler for the model's
// description (it names the string modules of the messages) and a resource
// handler for the description's folder. A handler that cannot be made
// stays missing; the data manager then answers failure for what needs it.
#pragma once

#include <memory>

#include "framework/manager/device_model_mgr.h"
#include "framework/platform/resource_handler.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/entry/data_mgr.h"

namespace Kppf {
class CDeviceDescription_PlugIn;
}  // namespace Kppf

namespace sheetui {

class CJobTimeDataMgr {
 public:
  // Neither is owned; both outlive this object.
  CJobTimeDataMgr(Kppf::IDeviceModelMgr* model, Kppf::CDeviceDescription_PlugIn* description);
  CJobTimeDataMgr(const CJobTimeDataMgr&) = delete;
  CJobTimeDataMgr& operator=(const CJobTimeDataMgr&) = delete;
  ~CJobTimeDataMgr();

  CDataMgr* get() { return &dataMgr_; }

 private:
  std::unique_ptr<CLayoutHandler> layout_;
  std::unique_ptr<Kppf::CResourceHandler> resources_;
  CDataMgr dataMgr_;
};

}  // namespace sheetui
