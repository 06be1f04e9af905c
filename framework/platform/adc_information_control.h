// CADCInfomationControl: one run of the device auto-configuration over the
// data manager, made by its user and destroyed right after. Its construction
// is here; the run itself (IsLocalConnection, Execute) belongs to the UI
// plug-in, which defines those two operations.
#pragma once

#include <string>

#include "compat/windows.h"

namespace Kppf {

class IDataMgr;

class CADCInfomationControl {
 public:
  // `ownerOrMode` is the owner window or a mode value, as the caller gives
  // it; `dataMgr` is not owned. No interface is chosen yet and the result
  // texts are empty.
  CADCInfomationControl(UINT_PTR ownerOrMode, IDataMgr* dataMgr);
  virtual ~CADCInfomationControl();
  CADCInfomationControl(const CADCInfomationControl&) = delete;
  CADCInfomationControl& operator=(const CADCInfomationControl&) = delete;

  // One query in `mode`: 0 on success (8 from the library also counts as
  // success) or an error code; in mode 2 `text` is the device's network
  // address.
  virtual int Execute(int mode, std::string& text);

  // True for a local bidirectional connection (LPT1: to LPT3:, USB*) when
  // the model's "*CapSupport_LOCAL_ADC:" is "True"; kept after the first
  // call.
  bool IsLocalConnection();

  IDataMgr* DataMgr() const { return m_dataMgr; }
  UINT_PTR OwnerOrMode() const { return m_ownerOrMode; }

 protected:
  IDataMgr* m_dataMgr;
  UINT_PTR m_ownerOrMode;
  std::string m_resultText;
  bool m_localKnown = false;
  bool m_local = false;
};

}  // namespace Kppf
