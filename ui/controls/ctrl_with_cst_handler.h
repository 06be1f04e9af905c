// The controls that own a constraint handler of their own: a control whose
// state depends on a condition the constraint rules do not express makes
// one handler when it is initialised (CCstHandler_Control and the like, or
// any other ICstHandler), hands it to its display information as the
// constraint side, and deletes it in its destructor.
//
//   COwnedCstHandler     the pointer such a control keeps: null until set,
//                        deletes what it holds exactly once, and counts the
//                        handlers held in the process (LiveCount), so that
//                        a sheet can tell that its controls gave back every
//                        handler they made
//   CCtrlWithCstHandler  the control class Base with that member and the
//                        initialisation that fills it
//
// Lifetime: the display information only borrows the handler. The handler
// is a member of the derived class, so it is deleted when the derived
// destructor ends, before the base destructors run and before the control
// base deletes the display information; the display information does not
// call its constraint side while it is being deleted. A control that was
// never initialised, or whose base initialisation failed, holds no handler
// and deletes none.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "framework/constraints/cst_handler.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

class CToolTip;

class COwnedCstHandler {
 public:
  COwnedCstHandler() = default;
  COwnedCstHandler(const COwnedCstHandler&) = delete;
  COwnedCstHandler& operator=(const COwnedCstHandler&) = delete;
  // Deletes the handler held.
  ~COwnedCstHandler();

  // Deletes the handler held, then holds `handler` (may be null).
  void Reset(std::unique_ptr<Kppf::ICstHandler> handler = nullptr);
  Kppf::ICstHandler* Get() const { return m_handler.get(); }

  // Handlers held by controls of the process and not yet deleted.
  static long LiveCount();

 private:
  std::unique_ptr<Kppf::ICstHandler> m_handler;
};

// `Handler` is made from the data manager (CCstHandler_Control's
// constructor); a class whose handler needs more overrides CreateCstHandler.
template <class Base, class Handler>
class CCtrlWithCstHandler : public Base {
 public:
  using Base::Base;

  // A control that holds a display information already answers true. Else
  // the base initialisation (false when it fails: the page deletes the
  // control, which then holds no handler), then the handler is made (false
  // when it cannot be) and the control's display information is made anew
  // for the item's feature with the handler as its constraint side.
  bool Initialize(CToolTip* toolTip) override {
    if (this->HasDspInfo()) return true;
    if (!Base::Initialize(toolTip)) return false;
    std::unique_ptr<Kppf::ICstHandler> handler = CreateCstHandler();
    if (!handler) return false;
    std::string feature;
    if (!this->m_dataMgr->GetFeature(this->m_name, feature)) feature.clear();
    m_cstHandler.Reset(std::move(handler));
    std::unique_ptr<CDspInfo> info = CreateHandlerDspInfo(feature, m_cstHandler.Get());
    if (!info) return false;
    this->SetDspInfo(std::move(info));
    return true;
  }

  // The handler the control made; null before Initialize.
  Kppf::ICstHandler* GetCstHandler() const { return m_cstHandler.Get(); }

 protected:
  // A new handler over the data manager's constraint side; null when memory
  // runs out. A handler that is not made from the data manager alone is
  // made by the derived class's override (null here).
  virtual std::unique_ptr<Kppf::ICstHandler> CreateCstHandler() {
    if constexpr (std::is_constructible_v<Handler, Kppf::IDataMgr*>) {
      return std::unique_ptr<Kppf::ICstHandler>(new (std::nothrow) Handler(this->m_dataMgr));
    } else {
      return nullptr;
    }
  }
  // The display information of `feature` that asks `handler` (borrowed)
  // for the feature's states: the one CreateDspInfo chooses; null when
  // memory runs out.
  virtual std::unique_ptr<CDspInfo> CreateHandlerDspInfo(const std::string& feature, Kppf::ICstHandler* handler) {
    return CreateDspInfo(this->m_dataMgr, feature, handler);
  }

 private:
  COwnedCstHandler m_cstHandler;
};

}  // namespace sheetui
