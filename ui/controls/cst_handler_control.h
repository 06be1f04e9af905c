// The constraint handlers of single controls: a control whose state
// depends on a setting the constraint rules do not express owns one and
// hands it to its display information as the constraint side. Each handler
// answers everything as the main constraint handler does (the data
// manager's constraint side when it is made), except the feature state:
// the main handler is asked first, then its answer is replaced by greying
// out (8) or hiding (9) while the handler's condition holds. The feature
// asked for is not looked at: a handler serves one control.
//
//   handler                                   setting read     replaced by
//   CCstHandler_GraphicsMode                  GraphicsMode     9 while "General"
//   CCstHandler_PrintPositionUnits            PrintPosition    9 while "NotAdjust"
//   CCstHandler_BookletFinishingUnits,        PageLayout       8 while readable and
//   CCstHandler_BookletCreationUnits                             not "Booklet"
//   CCstHandler_BookletFinishingUnitsText,    CenterMargin     8 while "Off"
//   CCstHandler_BookletCreationUnitsText
//   CCstHandler_TabMarginShift                TabMarginShift   8 unless "Custom" (also
//                                                                when unreadable)
//   CCstHandler_CreepSettingUnits             Creep            8 while "Off"
//   CCstHandler_EmailAddressOk                EMailAddress     8 while empty (as UTF-16)
//   CCstHandler_URLOk                         SpecifyURL       8 while empty (as UTF-16)
//
// The control deletes its handler in its destructor, before the display
// information that borrows it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler_override.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// When a control's own condition holds.
struct ControlCondition {
  enum class Test : uint8_t {
    kEquals,          // the setting reads `value`
    kReadAndDiffers,  // the setting reads, and not `value`
    kDiffers,         // the setting does not read `value` (also unreadable)
    kEmptyText,       // the setting's UTF-16 text is empty (also unreadable)
  };
  const char* feature;
  Test test;
  const char* value;  // unused by kEmptyText
  int32_t state;      // the feature state answered while it holds
};

class CCstHandler_Control : public Kppf::CCstHandler_Override {
 public:
  // Wraps `dataMgr`'s constraint side; the condition's setting is read
  // through `dataMgr` (borrowed; without it the setting is unreadable).
  CCstHandler_Control(Kppf::IDataMgr* dataMgr, const ControlCondition& condition);

  // The main handler's state of `feature`, or the condition's state while
  // it holds.
  int32_t GetFeatureState(const std::string& feature) override;

  // Whether the condition holds now.
  bool ConditionHolds();

 private:
  Kppf::IDataMgr* m_dataMgr;
  const ControlCondition& m_condition;
};

class CCstHandler_GraphicsMode : public CCstHandler_Control {
 public:
  explicit CCstHandler_GraphicsMode(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_PrintPositionUnits : public CCstHandler_Control {
 public:
  explicit CCstHandler_PrintPositionUnits(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_BookletFinishingUnits : public CCstHandler_Control {
 public:
  explicit CCstHandler_BookletFinishingUnits(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_BookletCreationUnits : public CCstHandler_Control {
 public:
  explicit CCstHandler_BookletCreationUnits(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_BookletFinishingUnitsText : public CCstHandler_Control {
 public:
  explicit CCstHandler_BookletFinishingUnitsText(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_BookletCreationUnitsText : public CCstHandler_Control {
 public:
  explicit CCstHandler_BookletCreationUnitsText(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_TabMarginShift : public CCstHandler_Control {
 public:
  explicit CCstHandler_TabMarginShift(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_CreepSettingUnits : public CCstHandler_Control {
 public:
  explicit CCstHandler_CreepSettingUnits(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_EmailAddressOk : public CCstHandler_Control {
 public:
  explicit CCstHandler_EmailAddressOk(Kppf::IDataMgr* dataMgr);
};
class CCstHandler_URLOk : public CCstHandler_Control {
 public:
  explicit CCstHandler_URLOk(Kppf::IDataMgr* dataMgr);
};

}  // namespace sheetui
