// The static texts: labels that follow the model. A static text is its own
// title: its text (the display name of the bound feature, with the title
// suffix and the variant for the control) is written into its own dialog
// item, and only when something about the feature changed; its state
// follows the model like every control's.
//
//   CStaticText              *StaticText:, the base of the family
//   CStaticTextWithGroup     *StaticTextWithGroup: (a group's frame), bold
//   CStaticTextTitle         *StaticTextTitle:, bold, title suffix string 3
//   CStaticTextDescription   *StaticTextDescription: the "*Description:" of
//                            the feature's current option
//   CStaticControl           *StaticControl: keeps the dialog template's
//                            text; only its state follows the model
//   CStaticText_Units        the name of the current unit ("Units")
//   CStaticText_Info         never disabled for lack of permission
//
// Feature static texts of other pages derive from these classes.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CStaticText : public CCtrlBase {
 public:
  // `page` is the layout name of the page that holds the text (derived
  // classes take texts from it).
  CStaticText(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
              const std::string& page, UINT stringId);

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // UpdateTitle when CollectChanges reports any change, then UpdateState;
  // 1. Nothing without a display information.
  LRESULT Refresh(CMsgInfo* message) override;
  // The control ID: the text is its own title.
  UINT GetTitleID() override;
  // Nothing: a plain text keeps its font.
  void SetTitleFont() override;
  // GetWindow.
  virtual HWND GetTextWindow();

  const std::string& GetPageName() const { return m_page; }

 private:
  std::string m_page;
};

class CStaticTextWithGroup : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // The shared bold title font, as every control's title.
  void SetTitleFont() override;
};

class CStaticTextTitle : public CStaticText {
 public:
  using CStaticText::CStaticText;
  void SetTitleFont() override;
};

class CStaticTextDescription : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // The base flags; then the "*Description:" of the feature's current
  // option (UTF-8; empty when the option has none) becomes the composed
  // text when it differs, adding kChangedFeature. When the current option
  // cannot be read the composed text stays.
  uint32_t CollectChanges() override;
  // The composed text as it is: the description, no variant, no suffix.
  std::u16string LoadTitleText() override;
};

class CStaticControl : public CCtrlBase {
 public:
  // The title suffix string 3; the template's text is never replaced.
  CStaticControl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // CollectChanges (its flags unused), the display information's
  // UpdateState, then UpdateState; 1. Nothing without a display
  // information.
  LRESULT Refresh(CMsgInfo* message) override;
  // 0: no context menu, whatever the help topic.
  LRESULT OnContextMenu(CMsgInfo& message) override;
  // None: the text is the template's.
  virtual HWND GetTextWindow();
};

class CStaticText_Units : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // CollectChanges (its flags unused); the own item's text becomes the
  // name of the model variable "Units": "Millimeter" string 13093,
  // "Inches" 13094, "Point" 35235, an empty text for any other value or
  // when the read or the load fails; UpdateState; 1.
  LRESULT Refresh(CMsgInfo* message) override;
};

class CStaticText_Info : public CStaticText {
 public:
  using CStaticText::CStaticText;
  // The state as it is: information stays readable without permission.
  int32_t AdjustStateForDataType(int32_t state) override;
};

}  // namespace sheetui
