// The option lists of the paper tab's paper menu: the paper sizes and the
// trays.
//
//   CMenuItems_PaperSize  one item per paper size. The custom size entry
//                         ("SpecifySize") shows the current custom width
//                         and length in its text and, when chosen, opens
//                         the custom size dialog (its "*Action:") without
//                         being selected. One separator parts the standard
//                         sizes (form type 0) from the forms that follow
//                         them (form types 1 to 3).
//   CMenuItems_InputBin   one item per tray; a device tray's item also
//                         shows the size, feed direction, type and colour
//                         the device reports for it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/menu_entry.h"

namespace sheetui {

class CMenuItems_PaperSize : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  using CMenuItems::OnCommand;
  ~CMenuItems_PaperSize() override;

  // An id of the entry: "SpecifySize" runs its option action, any other
  // size is selected through the constraint engine (its messages owned by
  // the dialog window) and runs none. True; false for an id not the
  // entry's.
  bool OnCommand(UINT id) override;
  // "SpecifySize": its display text with its "%s" placeholders filled by
  // "CustomPageWidth" and "CustomPageLength" in millimetres (the model's
  // tenths divided by 10), width first; no other "%" sequence is read as a
  // format and the text is cut to 255 characters. Any other size: the
  // generic item text.
  std::u16string GetItemText(uint32_t index) override;
  // Yes once per menu: after a size of form type 0 whose next shown size
  // (skipping hidden ones) has form type 1, 2 or 3; the separator takes the
  // next command id. No when a form type cannot be read.
  bool NeedsSeparatorAfter(uint32_t index) override;
  // The position among the shown sizes: id less the first id, and one less
  // from the separator's id on.
  uint32_t IdToPosition(UINT id) override;

  // The id the separator took; 0 while there is none.
  uint16_t GetSeparatorId() const { return m_separatorId; }

 protected:
  uint16_t m_separatorId = 0;
};

class CMenuItems_InputBin : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  using CMenuItems::OnCommand;
  ~CMenuItems_InputBin() override;

  // "Auto", "Auto_Type_Color" and "Bypass": their display text. Any other
  // tray: the title of its display text, followed by " - " and the
  // details of its device tray when there are any. The device tray is the
  // tray's position among the shown trays before it (one less when the
  // trays offer "Auto_Type_Color"), mapped to the device's numbering; its
  // details are the texts of "PaperSize_TrayN", "PaperDirection_TrayN",
  // "PaperType_TrayN" and "PaperColor_TrayN" that have one, joined by ", ".
  std::u16string GetItemText(uint32_t index) override;
  // The details of device tray `number` (empty when there are none).
  virtual std::u16string GetTrayDetails(uint32_t number);
};

}  // namespace sheetui
