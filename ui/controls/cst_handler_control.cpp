/*
 * Replaces the state of a feature while one setting passes a test. The derived handlers add no
 * behaviour of their own: each passes one of the conditions below to CCstHandler_Control, which
 * asks the main handler through its base class and then evaluates the condition. Nothing is
 * cached, so a changed setting shows at the next query.
 */
#include "ui/controls/cst_handler_control.h"

#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {

using Test = ControlCondition::Test;

// The handlers keep a reference to their condition, not a copy, so these objects need the static
// lifetime they have here; a temporary would dangle.
constexpr ControlCondition kGraphicsMode{"GraphicsMode", Test::kEquals, "General", Kppf::kCstActionHide};
constexpr ControlCondition kPrintPositionUnits{"PrintPosition", Test::kEquals, "NotAdjust", Kppf::kCstActionHide};
// Shared by the finishing and the creation units handlers, so a change here alters both.
constexpr ControlCondition kBookletUnits{"PageLayout", Test::kReadAndDiffers, "Booklet", Kppf::kCstActionDimOut};
constexpr ControlCondition kBookletUnitsText{"CenterMargin", Test::kEquals, "Off", Kppf::kCstActionDimOut};
constexpr ControlCondition kTabMarginShift{"TabMarginShift", Test::kDiffers, "Custom", Kppf::kCstActionDimOut};
constexpr ControlCondition kCreepSettingUnits{"Creep", Test::kEquals, "Off", Kppf::kCstActionDimOut};
constexpr ControlCondition kEmailAddressOk{"EMailAddress", Test::kEmptyText, nullptr, Kppf::kCstActionDimOut};
constexpr ControlCondition kURLOk{"SpecifyURL", Test::kEmptyText, nullptr, Kppf::kCstActionDimOut};

}  // namespace

// The base is built before the members, so it takes the constraint side from the parameter and not
// from m_dataMgr.
CCstHandler_Control::CCstHandler_Control(Kppf::IDataMgr* dataMgr, const ControlCondition& condition)
    : CCstHandler_Override(dataMgr ? dataMgr->GetConstraintSide() : nullptr),
      m_dataMgr(dataMgr),
      m_condition(condition) {}

int32_t CCstHandler_Control::GetFeatureState(const std::string& feature) {
  // The main handler is asked in every case, also when its answer is
  // replaced.
  const int32_t state = CCstHandler_Override::GetFeatureState(feature);
  return ConditionHolds() ? m_condition.state : state;
}

bool CCstHandler_Control::ConditionHolds() {
  // Text settings are settled here through the UTF-16 read, because the narrow read below can fail
  // for them and would then say nothing about emptiness.
  if (m_condition.test == Test::kEmptyText) {
    std::u16string text;
    if (!m_dataMgr || FAILED(m_dataMgr->GetCurrentOptionW(m_condition.feature, text))) return true;
    return text.empty();
  }
  std::string option;
  // The flag tells an unreadable setting from one that reads as empty text. With "Custom" as the
  // value, an unreadable setting fails kReadAndDiffers but passes kDiffers.
  const bool read = m_dataMgr && SUCCEEDED(m_dataMgr->GetCurrentOption(m_condition.feature, option));
  switch (m_condition.test) {
    case Test::kEquals: return read && option == m_condition.value;
    case Test::kReadAndDiffers: return read && option != m_condition.value;
    case Test::kDiffers: return !read || option != m_condition.value;
    // Answered above; named so that the switch covers the whole enumeration.
    case Test::kEmptyText: break;
  }
  return false;
}

CCstHandler_GraphicsMode::CCstHandler_GraphicsMode(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kGraphicsMode) {}
CCstHandler_PrintPositionUnits::CCstHandler_PrintPositionUnits(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kPrintPositionUnits) {}
CCstHandler_BookletFinishingUnits::CCstHandler_BookletFinishingUnits(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kBookletUnits) {}
CCstHandler_BookletCreationUnits::CCstHandler_BookletCreationUnits(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kBookletUnits) {}
CCstHandler_BookletFinishingUnitsText::CCstHandler_BookletFinishingUnitsText(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kBookletUnitsText) {}
CCstHandler_BookletCreationUnitsText::CCstHandler_BookletCreationUnitsText(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kBookletUnitsText) {}
CCstHandler_TabMarginShift::CCstHandler_TabMarginShift(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kTabMarginShift) {}
CCstHandler_CreepSettingUnits::CCstHandler_CreepSettingUnits(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kCreepSettingUnits) {}
CCstHandler_EmailAddressOk::CCstHandler_EmailAddressOk(Kppf::IDataMgr* dataMgr)
    : CCstHandler_Control(dataMgr, kEmailAddressOk) {}
CCstHandler_URLOk::CCstHandler_URLOk(Kppf::IDataMgr* dataMgr) : CCstHandler_Control(dataMgr, kURLOk) {}

}  // namespace sheetui
