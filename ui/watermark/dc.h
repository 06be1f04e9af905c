// The device contexts of the mini drawing layer: which output driver a
// CGraphics draws through. CPaintDC draws on the screen (the watermark
// preview); CPrintDC writes the job's page-description language, as the
// current option of "PDLKind" names it, into the caller's sink.
#pragma once

#include <memory>

#include "compat/devmode.h"
#include "compat/windows.h"
#include "ui/watermark/x_driver.h"

namespace Kppf {

class IDeviceModelMgr;

class CDC {
 public:
  // None of the three is owned: the caller makes and deletes the device
  // context, and keeps the manager and the DEVMODE alive while drawing.
  CDC(HDC dc, IDeviceModelMgr* model, DEVMODEW* devmode);
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC() = default;

  // The driver for this context; none here.
  virtual std::unique_ptr<IXDriver> CreateDriver();

  // Where a print driver writes (not owned); set by the caller before the
  // CGraphics is made.
  void SetSink(XDriverSink* sink) { m_sink = sink; }

  HDC m_dc;
  IDeviceModelMgr* m_model;
  DEVMODEW* m_devmode;
  XDriverSink* m_sink = nullptr;
};

class CPrintDC : public CDC {
 public:
  CPrintDC(HDC dc, IDeviceModelMgr* model, DEVMODEW* devmode);
  // "PS": a CXDriverPS, "PCL": a CXDriverPCL, each attached to the sink;
  // none for any other option of "PDLKind", or when it cannot be read.
  std::unique_ptr<IXDriver> CreateDriver() override;
};

class CPaintDC : public CDC {
 public:
  CPaintDC(HDC dc, IDeviceModelMgr* model);
  // A CXDriverDisp.
  std::unique_ptr<IXDriver> CreateDriver() override;
};

}  // namespace Kppf
