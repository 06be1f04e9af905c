// CMenuItems_PaperInDevice: the menu entry that offers the paper that is in
// the device, one item per input tray, labelled with the size, colour and
// type the device reports for the tray (the per-tray model variables
// "PaperSize_TrayN", "PaperColor_TrayN" and "PaperType_TrayN" that the
// device auto-configuration fills). Choosing an item sets the document's
// paper size (a custom size when the tray holds one), type and colour to the
// tray's in one step, or leaves them as they were. Only while bidirectional
// communication with the device is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/menu_entry.h"

namespace sheetui {

// The paper of one tray.
struct TrayMenuItem {
  std::string size;   // a "PaperSize" option; "SpecifySize" for a custom size
  std::string color;  // a "PaperColor" option
  std::string type;   // a "PaperType" option
  std::u16string text;
  int32_t width = 0;   // thousandths of a millimetre (with "SpecifySize")
  int32_t length = 0;
};

class CMenuItems_PaperInDevice : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  using CMenuItems::OnCommand;

  // With bidirectional communication on: the feature names, the trays'
  // records, then the items; otherwise no item.
  void Update() override;
  // An id of the entry applies its tray (ApplyTray's answer).
  bool OnCommand(UINT id) override;
  // One item per record: greyed when its paper is disabled by the
  // constraints (state 8), checked when it is the current paper.
  void BuildItems() override;
  virtual void SetFeatureNames();
  // One record per device tray ("Auto", "Auto_Type_Color" and hidden bins
  // skipped; "Bypass" counted but not listed), unless its paper is hidden
  // (state 9) or another record has the same text.
  virtual void BuildTrayItems();
  // The feature's options whose constraint state is `state`.
  virtual void EnumOptionsWithState(const std::string& feature, std::vector<std::string>& options, int32_t state);
  virtual bool IsTrayInhibited(const TrayMenuItem& tray, const std::vector<std::string>& sizes,
                               const std::vector<std::string>& types, const std::vector<std::string>& colors);
  virtual bool Contains(const std::string& name, const std::vector<std::string>& list);
  virtual bool IsCurrentTray(const TrayMenuItem& tray);
  // Sets the custom width and length (tenths of a millimetre; the features
  // m_widthFeature and m_lengthFeature) for a custom size, then the size, type and colour; when one cannot be applied the
  // settings are put back as they were before and the answer is false.
  virtual bool ApplyTray(const TrayMenuItem& tray);
  // The option through the constraint engine, without messages.
  virtual bool ApplyOption(const std::string& feature, const std::string& option);
  // The record of device tray `tray`; false when its variables are missing,
  // malformed or undefined.
  virtual bool FillTrayRecord(uint32_t tray, TrayMenuItem& record);
  virtual std::string NumberedName(const std::string& prefix, uint32_t number);
  virtual bool GetSizeText(const TrayMenuItem& tray, std::u16string& text);
  virtual bool GetTypeText(const std::string& type, std::u16string& text);
  virtual bool GetColorText(const std::string& color, std::u16string& text);
  virtual bool IsTrayDefined(const TrayMenuItem& tray);

  const std::vector<TrayMenuItem>& GetTrays() const { return m_trays; }

 protected:
  std::string m_sizeFeature;
  std::string m_colorFeature;
  std::string m_typeFeature;
  // The custom width and length a tray's custom size goes to (tenths of a
  // millimetre).
  std::string m_widthFeature = "CustomPageWidth";
  std::string m_lengthFeature = "CustomPageLength";
  std::vector<TrayMenuItem> m_trays;
};

}  // namespace sheetui
