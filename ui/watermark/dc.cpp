/*
 * Chooses the output driver for a drawing context: the screen context makes the display driver,
 * the print context asks the model for "PDLKind" and connects the driver to the sink. A null
 * result means there is nothing to draw through.
 */
#include "ui/watermark/dc.h"

#include <string>

#include "framework/model/device_model_mgr.h"
#include "ui/watermark/x_driver_disp.h"
#include "ui/watermark/x_driver_pcl.h"
#include "ui/watermark/x_driver_ps.h"

namespace Kppf {

CDC::CDC(HDC dc, IDeviceModelMgr* model, DEVMODEW* devmode) : m_dc(dc), m_model(model), m_devmode(devmode) {}

std::unique_ptr<IXDriver> CDC::CreateDriver() { return nullptr; }

CPrintDC::CPrintDC(HDC dc, IDeviceModelMgr* model, DEVMODEW* devmode) : CDC(dc, model, devmode) {}

std::unique_ptr<IXDriver> CPrintDC::CreateDriver() {
  if (m_model == nullptr) return nullptr;
  std::string pdl;
  if (FAILED(m_model->GetCurrentOption("PDLKind", pdl))) return nullptr;
  std::unique_ptr<IXDriver> driver;
  // The match is exact, case included; other values give no driver.
  if (pdl == "PS") {
    driver = std::make_unique<CXDriverPS>();
  } else if (pdl == "PCL") {
    driver = std::make_unique<CXDriverPCL>();
  } else {
    return nullptr;
  }
  // Passes on the sink as it is now, so SetSink must come first.
  driver->AttachBuffer(m_sink);
  return driver;
}

CPaintDC::CPaintDC(HDC dc, IDeviceModelMgr* model) : CDC(dc, model, nullptr) {}

std::unique_ptr<IXDriver> CPaintDC::CreateDriver() { return std::make_unique<CXDriverDisp>(); }

}  // namespace Kppf
