/*
 * Keeps dialog labels in step with the model. A refresh collects the changes, rewrites the text if
 * there were any, and then updates the state. Most variants alter one step of that path: the font,
 * the source of the text or the state. The units text and the static control replace the refresh
 * itself, the first writing its item directly and the second leaving the text alone.
 */
#include "ui/dialogs/static_text.h"

#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

namespace {

constexpr char kDescription[] = "*Description:";
constexpr char kUnits[] = "Units";
constexpr UINT kMillimeterText = 13093;
constexpr UINT kInchesText = 13094;
constexpr UINT kPointText = 35235;
// The title suffix of titles and static controls.
constexpr UINT kTitleSuffix = 3;

}  // namespace

// ---------------------------------------------------------------- CStaticText

CStaticText::CStaticText(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                         const std::string& page, UINT stringId)
    : CCtrlBase(owner, dataMgr, dialog, name, stringId), m_page(page) {}

LRESULT CStaticText::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CStaticText::Refresh(CMsgInfo*) {
  if (!HasDspInfo()) return 0;
  if (CollectChanges() != 0) UpdateTitle();
  // Outside the test above, because the state can change while the text does not, as when
  // permission is withdrawn.
  UpdateState();
  return 1;
}

// Naming the control's own item as the title makes the title code write into the label itself.
UINT CStaticText::GetTitleID() { return GetControlID(); }

// The empty body stops the base class's title font from reaching plain labels; the group and title
// classes call CCtrlBase directly to get it back.
void CStaticText::SetTitleFont() {}

HWND CStaticText::GetTextWindow() { return GetWindow(); }

void CStaticTextWithGroup::SetTitleFont() { CCtrlBase::SetTitleFont(); }

void CStaticTextTitle::SetTitleFont() { CCtrlBase::SetTitleFont(); }

// ---------------------------------------------------------------- CStaticTextDescription

uint32_t CStaticTextDescription::CollectChanges() {
  uint32_t flags = CStaticText::CollectChanges();
  const std::string feature = GetFeatureName();
  std::string option;
  // An unreadable option leaves before the comparison, so the old text stays. A failed attribute
  // read further down leaves the description empty instead, which clears the text.
  if (FAILED(m_dataMgr->GetCurrentOption(feature, option))) return flags;
  std::vector<std::string> values;
  std::u16string description;
  if (SUCCEEDED(m_dataMgr->GetOptionAttribute(feature, option, kDescription, values)) && !values.empty())
    description = Kppf::Utf8ToWide(values.front());
  // Going from "A matte finish." to an option without a description stores an empty text and sets
  // the flag, so Refresh writes it once. The next pass compares empty with empty and adds no flag.
  if (description != GetTitleText()) {
    SetTitleText(description);
    flags |= kChangedFeature;
  }
  return flags;
}

// Returns what CollectChanges stored, so that must have run first.
std::u16string CStaticTextDescription::LoadTitleText() { return GetTitleText(); }

// ---------------------------------------------------------------- CStaticControl

CStaticControl::CStaticControl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                               const std::string& name)
    : CCtrlBase(owner, dataMgr, dialog, name, kTitleSuffix) {}

LRESULT CStaticControl::InitDisplay(CMsgInfo* message) { return Refresh(message); }

LRESULT CStaticControl::Refresh(CMsgInfo*) {
  if (!HasDspInfo()) return 0;
  CollectChanges();
  // The HasDspInfo test above guards this dereference.
  GetDspInfo()->UpdateState();
  UpdateState();
  return 1;
}

LRESULT CStaticControl::OnContextMenu(CMsgInfo&) { return 0; }

HWND CStaticControl::GetTextWindow() { return nullptr; }

// ---------------------------------------------------------------- CStaticText_Units

LRESULT CStaticText_Units::Refresh(CMsgInfo*) {
  if (!HasDspInfo()) return 0;
  CollectChanges();
  std::string unit;
  // Stays 0 when the read fails or the unit matches none of the three names, such as "Pica".
  UINT id = 0;
  if (SUCCEEDED(m_dataMgr->GetCurrentOption(kUnits, unit))) {
    if (unit == "Millimeter") id = kMillimeterText;
    if (unit == "Inches") id = kInchesText;
    if (unit == "Point") id = kPointText;
  }
  std::u16string text;
  // An id of 0 skips the load, and clearing also drops whatever a failed load may have left in the
  // text.
  if (id == 0 || !m_dataMgr->LoadString(id, text)) text.clear();
  // Written on every refresh, with no test for a change; a control without an ID has no item to
  // write to.
  if (GetControlID() != 0) SetDlgItemTextW(GetDialogWindow(), static_cast<int>(GetControlID()), text.c_str());
  UpdateState();
  return 1;
}

// ---------------------------------------------------------------- CStaticText_Info

int32_t CStaticText_Info::AdjustStateForDataType(int32_t state) { return state; }

}  // namespace sheetui
