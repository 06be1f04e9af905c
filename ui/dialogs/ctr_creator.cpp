#include "ui/dialogs/ctr_creator.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/menu_entry.h"
#include "ui/dialogs/menu_items_paper_in_device.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

namespace {

// What a specific creator is handed: the arguments of every control, and
// the page's user data.
struct SpecificArgs {
  ControlArgs control;
  LONG_PTR userData;
};

using MakeGeneric = std::unique_ptr<CCtrlBase> (*)(const ControlArgs&);
using MakeSpecific = std::unique_ptr<CCtrlBase> (*)(const SpecificArgs&);

// A control whose constructor takes the common arguments; null when memory
// runs out.
template <class Control>
std::unique_ptr<CCtrlBase> Make(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name));
}

// A static text with the page name and the title suffix `stringId`.
template <class Control, UINT stringId>
std::unique_ptr<CCtrlBase> MakeText(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name, a.page, stringId));
}

// A radio-button group with the title suffix `stringId`.
template <class Control, UINT stringId>
std::unique_ptr<CCtrlBase> MakeGroup(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name, stringId));
}

// A push button, which keeps the page's name.
std::unique_ptr<CCtrlBase> MakeButton(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) CButton(a.owner, a.dataMgr, a.dialog, a.name, a.page));
}

// A *ClickBitmap: by its feature (CreateClickBitmap).
std::unique_ptr<CCtrlBase> MakeClickBitmap(const ControlArgs& a) {
  return CreateClickBitmap(a.owner, a.dataMgr, a.dialog, a.name);
}

// The generic control classes by layout type code, one line each.
struct GenericControl {
  int32_t typeCode;
  MakeGeneric make;
};
constexpr GenericControl kGenericControls[] = {
    {5, &MakeText<CStaticText, 0>},              // *StaticText:
    {6, &MakeText<CStaticTextWithGroup, 0>},     // *StaticTextWithGroup:
    {7, &MakeText<CStaticTextTitle, 3>},         // *StaticTextTitle:
    {8, &MakeText<CStaticTextDescription, 0>},   // *StaticTextDescription:
    {9, &Make<CComboBox>},                       // *ComboBox:
    {10, &Make<CIconicComboBox>},                // *IconicComboBox:
    {11, &Make<CListBox>},                       // *ListBox:
    {13, &Make<CEditComboBox>},                  // *EditComboBox:
    {14, &MakeButton},                           // *PushButton:
    {15, &MakeGroup<CRadioButtons, 3>},          // *RadioButtons:
    {16, &Make<CRadioButtons_withGroupBox>},     // *RadioButtonsWithGroup:
    {18, &Make<CCheckBox>},                      // *CheckBox:
    {19, &Make<CSpinEditBox>},                   // *SpinEditBox:
    {20, &Make<CBitmapCtrl>},                    // *Bitmap:
    {21, &MakeClickBitmap},                      // *ClickBitmap:
    {22, &Make<CTimeCtrl>},                      // *DateTime:
    {23, &Make<CSliderCtrl>},                    // *Slider:
    {30, &Make<CStaticControl>},                 // *StaticControl:
};

// The specific creators, in the order they are asked, one line each. Each
// answers null for every name it does not know.
const std::vector<MakeSpecific>& SpecificCreators() {
  static const std::vector<MakeSpecific> creators = {};
  return creators;
}

}  // namespace

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControl(const std::string& name, HWND dialog, const std::string& page,
                                                      LONG_PTR userData) {
  std::unique_ptr<CCtrlBase> control = CreateSpecificControl(name, dialog, page, userData);
  if (!control) control = CreateGenericControl(name, dialog, page);
  return control;
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateSpecificControl(const std::string& name, HWND dialog,
                                                              const std::string& page, LONG_PTR userData) {
  const SpecificArgs args{{m_owner, m_dataMgr, dialog, name, page}, userData};
  for (MakeSpecific make : SpecificCreators()) {
    if (std::unique_ptr<CCtrlBase> control = make(args)) return control;
  }
  return nullptr;
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateGenericControl(const std::string& name, HWND dialog,
                                                             const std::string& page) {
  const int32_t typeCode = m_dataMgr->GetLayoutTypeID(name);
  if (typeCode == 12) return CreateValueEdit(name, dialog);  // *EditBox:
  const ControlArgs args{m_owner, m_dataMgr, dialog, name, page};
  for (const GenericControl& entry : kGenericControls) {
    if (entry.typeCode == typeCode) return entry.make(args);
  }
  return nullptr;
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateValueEdit(const std::string& name, HWND dialog) {
  std::string feature;
  std::vector<std::string> values;
  if (!m_dataMgr->GetFeature(name, feature) ||
      FAILED(m_dataMgr->GetFeatureAttribute(feature, "*InputType:", values)) || values.empty()) {
    return nullptr;
  }
  const ControlArgs args{m_owner, m_dataMgr, dialog, name, name};
  if (values[0] == "Text") return Make<CEditBox>(args);
  if (values[0] == "Integer") return Make<CEditBox_Value>(args);
  return nullptr;
}

std::unique_ptr<CMenuEntry> CCtrCreator::CreateMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                    uint16_t firstId) {
  std::unique_ptr<CMenuEntry> entry;
  try {
    entry = CreateSpecificMenu(dialog, typeCode, name, firstId);
    if (!entry) entry = CreateGenericMenu(dialog, typeCode, name, firstId);
    if (entry) entry->Update();
  } catch (const std::invalid_argument&) {
    // A name the layout does not hold (an "OpenMenu" naming no menu) makes
    // no menu.
    return nullptr;
  }
  return entry;
}

namespace {

constexpr int32_t kHiddenFeatureState = 9;

// The feature of a menu item is hidden: the item has no entry.
bool IsHiddenItem(Kppf::IDataMgr* dataMgr, const std::string& name) {
  std::string feature;
  if (!dataMgr->GetFeature(name, feature)) feature.clear();
  return dataMgr->GetFeatureState(feature) == kHiddenFeatureState;
}

}  // namespace

std::unique_ptr<CMenuEntry> CCtrCreator::CreateGenericMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                           uint16_t firstId) {
  switch (typeCode) {
    case 24:  // *Menu:
      return std::make_unique<CMenu>(m_owner, m_dataMgr, dialog, name, firstId);
    case 25: {  // *MenuItem:
      if (IsHiddenItem(m_dataMgr, name)) return nullptr;
      std::string feature;
      if (!m_dataMgr->GetFeature(name, feature)) feature.clear();
      std::vector<std::string> values;
      if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(feature, "*Action:", values)))
        return std::make_unique<CMenuAction>(m_owner, m_dataMgr, dialog, name, firstId);
      return std::make_unique<CMenuItems>(m_owner, m_dataMgr, dialog, name, firstId);
    }
    case 26:  // *MenuSeparator:
      return std::make_unique<CMenuSeparator>(m_owner, m_dataMgr, dialog, name, firstId);
    default: return nullptr;
  }
}

std::unique_ptr<CMenuEntry> CCtrCreator::CreateSpecificMenu(HWND dialog, int32_t typeCode, const std::string& name,
                                                            uint16_t firstId) {
  if (typeCode != 25) return nullptr;
  if (IsHiddenItem(m_dataMgr, name)) return nullptr;
  if (name == "MI_PaperInDevice")
    return std::make_unique<CMenuItems_PaperInDevice>(m_owner, m_dataMgr, dialog, name, firstId);
  return nullptr;
}

}  // namespace sheetui
