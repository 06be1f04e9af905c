/*
 * Sets up a data manager whose layout and resource handlers are built in separate try blocks, so a
 * failure of one leaves the other usable.
 */
#include "ui/docevents/job_time_data_mgr.h"

#include <exception>
#include <string>

#include "framework/model/device_description_plugin.h"

namespace sheetui {
namespace {

// Keeps the trailing backslash: "C:\a\b" gives "C:\a\", and a path without one gives an empty
// string.
std::u16string FolderOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

}  // namespace

CJobTimeDataMgr::CJobTimeDataMgr(Kppf::IDeviceModelMgr* model, Kppf::CDeviceDescription_PlugIn* description) {
  if (description) {
    try {
      auto layout = std::make_unique<CLayoutHandler>();
      if (layout->Initialize(description, model)) layout_ = std::move(layout);
    } catch (const std::exception&) {
      layout_.reset();
    }
    try {
      resources_ = std::make_unique<Kppf::CResourceHandler>(FolderOf(description->GetBaseDirectory()));
    } catch (const std::exception&) {
      resources_.reset();
    }
  }
  dataMgr_.SetDeviceModelMgr(model);
  dataMgr_.SetDeviceDescription(description);
  dataMgr_.SetLayoutHandler(layout_.get());
  dataMgr_.SetResourceHandler(resources_.get());
}

CJobTimeDataMgr::~CJobTimeDataMgr() {
  // Detaches the handlers while they still exist, so the data manager holds no pointer to them
  // during its own destruction.
  dataMgr_.SetLayoutHandler(nullptr);
  dataMgr_.SetResourceHandler(nullptr);
}

}  // namespace sheetui
