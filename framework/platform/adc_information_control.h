// CADCInfomationControl: one run of the device auto-configuration over the
// data manager, made by its user and destroyed right after. The framework
// declares the run and builds its common part; the run itself (Execute,
// IsLocalConnection) belongs to the UI plug-in, which derives from this
// class and hands the framework a maker for its runs (SetAdcControlMaker),
// so that the framework's callers (the fax library's address callback)
// reach it without linking against the plug-in.
#pragma once

#include <memory>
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
  virtual int Execute(int mode, std::string& text) = 0;

  // True for a local bidirectional connection (LPT1: to LPT3:, USB*) when
  // the model's "*CapSupport_LOCAL_ADC:" is "True"; kept after the first
  // call (m_localKnown, m_local).
  virtual bool IsLocalConnection() = 0;

  IDataMgr* DataMgr() const { return m_dataMgr; }
  UINT_PTR OwnerOrMode() const { return m_ownerOrMode; }

 protected:
  IDataMgr* m_dataMgr;
  UINT_PTR m_ownerOrMode;
  std::string m_resultText;
  bool m_localKnown = false;
  bool m_local = false;
};

// Makes one run for (ownerOrMode, dataMgr); null when it cannot.
using AdcControlMaker = std::unique_ptr<CADCInfomationControl> (*)(UINT_PTR ownerOrMode, IDataMgr* dataMgr);

// The maker MakeAdcControl uses, process-wide (each deliverable has its
// own); null takes it away. Set by the UI plug-in when it loads, before any
// run is asked for; unguarded.
void SetAdcControlMaker(AdcControlMaker maker);

// A run from the maker; null when no maker is set (a deliverable without
// the UI plug-in's runs) or the maker made none.
std::unique_ptr<CADCInfomationControl> MakeAdcControl(UINT_PTR ownerOrMode, IDataMgr* dataMgr);

}  // namespace Kppf
