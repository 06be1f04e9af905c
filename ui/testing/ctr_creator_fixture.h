// Test fixture of the control factory: a layout as the factory reads it
// (each item's type code and bound feature over a scripted data manager),
// control classes of a test's own that fall back on the plug-in's, and the
// factory over both.
//
//   LayoutModel      an item the test adds has a type code and, when
//                    given, a feature; an item it did not add is refused
//                    as the layout handler refuses it (invalid argument)
//   CtrCreatorTest   Create makes a control as a page does, with the
//                    test's tables (empty unless the test fills them, or
//                    the plug-in's with plugin_ set) and its probe classes
//                    over the plug-in's, over a model with a description
//                    of its own; the process-wide stores a row's control
//                    may hold are let go after each test
//   Probe<Tag>       a control class of a test, told apart by Tag, that
//                    keeps what its row and the factory handed it;
//                    MakeProbe<Tag> makes one (ControlClass), MakeNothing
//                    makes none
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/testing/test_system.h"
#include "framework/model/forms_database.h"
#include "framework/testing/description_helpers.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/ctr_creator.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui::testing {

class LayoutModel : public ScriptedDataMgr {
 public:
  int32_t GetLayoutTypeID(const std::string& item) override {
    const auto it = types.find(item);
    if (it == types.end()) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
    return it->second;
  }
  bool GetFeature(const std::string& item, std::string& feature) override {
    const auto it = bound.find(item);
    if (it == bound.end()) return false;
    feature = it->second;
    return true;
  }
  // Adds the item `name` of `typeCode` bound to `feature` (none when
  // empty).
  void Item(const std::string& name, int32_t typeCode, const std::string& feature = "") {
    types[name] = typeCode;
    if (!feature.empty()) bound[name] = feature;
  }
  std::map<std::string, int32_t> types;
  std::map<std::string, std::string> bound;
};

template <int Tag>
class Probe : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  const ControlRow* row = nullptr;  // the row it was made from
  HandedOver handedOver;            // what the factory handed it
};

template <int Tag>
std::unique_ptr<CCtrlBase> MakeProbe(const ControlArgs& a, const ControlRow& row, HandedOver& handedOver) {
  auto probe = std::make_unique<Probe<Tag>>(a.owner, a.dataMgr, a.dialog, a.name);
  probe->row = &row;
  probe->handedOver = std::move(handedOver);
  return probe;
}
inline std::unique_ptr<CCtrlBase> MakeNothing(const ControlArgs&, const ControlRow&, HandedOver&) { return nullptr; }

// A probe class of `name`.
template <int Tag>
constexpr ControlClass ProbeClass(std::string_view name) {
  return ControlClass{name, &MakeProbe<Tag>, &typeid(Probe<Tag>)};
}

class CtrCreatorTest : public ::testing::Test {
 protected:
  // The model's description: the process-wide stores read their limits
  // and registry key from it.
  CtrCreatorTest()
      : description_(Kppf::testing::MakeDescription(
            sys_, "*RegSubKey: \"Kp\\Factory\"\n*ModelName: \"Factory\"\n*MaxCommonForm: 4\n*MaxLocalForm: 4\n")) {
    model_.description = description_.get();
  }
  void TearDown() override {
    Kppf::CWaterMarkList::ReleaseInstances();
    Kppf::CForm::ReleaseInstance();
  }

  const SpecificControlTables& Tables() const { return plugin_ ? DefaultSpecificControlTables() : tables_; }

  // The control of the item `name` on the page `page` with the page's user
  // data.
  std::unique_ptr<CCtrlBase> Create(const std::string& name, LONG_PTR userData = 0,
                                    const std::string& page = "TAB_T092_Page") {
    const CControlClasses classes(probes_, {}, &PluginControlClasses());
    CCtrCreator creator(owner_, &model_, Tables(), classes);
    return creator.CreateControl(name, nullptr, page, userData);
  }
  std::unique_ptr<CMenuEntry> CreateMenu(int32_t typeCode, const std::string& name) {
    CCtrCreator creator(owner_, &model_, Tables());
    return creator.CreateMenu(nullptr, typeCode, name, 40);
  }
  // The name of `control`'s class among the probes and the plug-in's.
  std::string ClassOf(const CCtrlBase* control) const {
    if (!control) return "(none)";
    const CControlClasses classes(probes_, {}, &PluginControlClasses());
    return std::string(classes.NameOf(*control));
  }

  compat::testing::TestSystem sys_;
  std::unique_ptr<Kppf::CDeviceDescription_PlugIn_bin> description_;
  LayoutModel model_;
  Kppf::CSystemUIInfo* owner_ = nullptr;
  SpecificControlTables tables_;
  bool plugin_ = false;                   // the plug-in's tables instead of tables_
  std::span<const ControlClass> probes_;  // asked before the plug-in's classes
};

}  // namespace sheetui::testing
