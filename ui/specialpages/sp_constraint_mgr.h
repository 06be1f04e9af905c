// What the special-pages list model asks of the special-page constraint
// manager: whether an element uses an option that the constraint rules
// disable now (the list model refuses an Undo that would bring such an
// element back). The manager itself is process-wide and is reached through
// a lookup that its module installs: CSPConstraintMgr::GetInstance, once
// it exists; tests install a fake (ui/testing/fake_sp_constraint_mgr.h).
// Until a lookup is installed there is no manager and no element uses a
// disabled option.
#pragma once

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CSPElement;

class ISPConstraintMgr {
 public:
  virtual ~ISPConstraintMgr() = default;
  // True when one of the element's option texts is among the options that
  // the constraints disable: for a cover its CoverOptions text, its
  // printing option, its paper size or its paper type; for an insert its
  // paper size or paper type; for an exception its duplex option, paper
  // size or paper type; false for any other element and for null.
  virtual bool UsesDisabledOption(Kppf::IDataMgr* dataMgr, const CSPElement* element) = 0;
};

// The process-wide manager for `dataMgr`, or null when there is none.
using SPConstraintMgrLookup = ISPConstraintMgr* (*)(Kppf::IDataMgr* dataMgr);

// Installs `lookup` (null: none) and answers the one it replaces. Called
// on the UI thread, before the first list model asks.
SPConstraintMgrLookup SetSPConstraintMgrLookup(SPConstraintMgrLookup lookup);

// The manager the installed lookup answers for `dataMgr`; null without a
// lookup.
ISPConstraintMgr* GetSPConstraintMgr(Kppf::IDataMgr* dataMgr);

}  // namespace sheetui
