// CCtrCreator: the control factory. A page hands it the name of each of its
// layout items; it answers the control object that serves the item, or
// none. Specific creators, which know the names of particular pages'
// controls, are asked first, in their fixed order; when none knows the
// name, a generic control is chosen by the item's layout type code.
//
// The factory has no state but the owner and data manager it hands every
// control; pages make one on their stack. The control it answers is not
// initialised yet (the page's AddControl does that, or deletes it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CCtrlBase;
class CMenuEntry;

// What every control constructor is given by the factory.
struct ControlArgs {
  Kppf::CSystemUIInfo* owner;
  Kppf::IDataMgr* dataMgr;
  HWND dialog;
  const std::string& name;  // the control's layout name
  const std::string& page;  // the layout name of the page it is made for
};

class CCtrCreator {
 public:
  // Neither is owned; both are handed to every control made.
  CCtrCreator(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr) : m_owner(owner), m_dataMgr(dataMgr) {}
  virtual ~CCtrCreator() = default;

  // The control for the layout item `name` of the page `page` whose window
  // is `dialog`: the specific creators' first, else the generic one; null
  // when neither makes one. `userData` is the page's user data (may be 0).
  virtual std::unique_ptr<CCtrlBase> CreateControl(const std::string& name, HWND dialog, const std::string& page,
                                                   LONG_PTR userData);
  // The generic control of the item's layout type code (the table of the
  // generic control classes); null for a type code without one.
  virtual std::unique_ptr<CCtrlBase> CreateGenericControl(const std::string& name, HWND dialog,
                                                          const std::string& page);

  // The menu entry of the layout item `name` of the type code `typeCode`
  // (24 menu, 25 menu item, 26 separator) shown over `dialog`, with command
  // ids from `firstId`: a specific entry for the name, else the generic one
  // of the type; built (its Update run). Null when none serves the name (a
  // menu item bound to a hidden feature, state 9, has none).
  virtual std::unique_ptr<CMenuEntry> CreateMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                 uint16_t firstId);
  // Not yet built.
  virtual std::unique_ptr<CMenuEntry> CreateGenericMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                        uint16_t firstId);
  virtual std::unique_ptr<CMenuEntry> CreateSpecificMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                         uint16_t firstId);

  // The specific creators in their order; the first that knows `name`
  // makes its control. Null when none does.
  std::unique_ptr<CCtrlBase> CreateSpecificControl(const std::string& name, HWND dialog, const std::string& page,
                                                   LONG_PTR userData);

  // Type code 12: by the bound feature's "*InputType:", a text edit box
  // ("Text") or a number edit box ("Integer"); null for any other value or
  // when it cannot be read.
  std::unique_ptr<CCtrlBase> CreateValueEdit(const std::string& name, HWND dialog);

  Kppf::CSystemUIInfo* GetOwner() const { return m_owner; }
  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }

 private:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
};

}  // namespace sheetui
