// The output sink of the drawing layer's print drivers in the document
// events: it owns the XDriverBuffer the driver appends to, made (capacity
// 1024, empty) with the sink.
#pragma once

#include "ui/watermark/x_driver.h"

namespace sheetui {

struct CXSpooler : Kppf::XDriverSink {
  CXSpooler() { Kppf::CreateXDriverBuffer(m_buffer); }
};

}  // namespace sheetui
