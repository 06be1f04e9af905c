// DDM adapter of the paper loaded in the device's input trays: size, feed
// direction, type, width, length and colour of up to 20 tray slots.
//
// Slots 1 to 7 are the features "<attribute>_Tray1" to "_Tray7", slot 11 is
// "_Tray8"; the other slots have no feature (they read 0 and take writes
// without effect). The high-capacity feeder ("HCFTray") exchanges its DDM
// slot with a device slot, in both directions. Widths and lengths are
// micrometres (decimal text) in the features and tenths of a millimetre in
// the DDM values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// The attributes of a tray slot.
enum TrayAttributeKind : int32_t {
  kTrayPaperSize = 1,
  kTrayPaperDirection = 2,
  kTrayPaperType = 3,
  kTrayPaperWidth = 4,
  kTrayPaperLength = 5,
  kTrayPaperColor = 6,
};

// One row of the tray table.
struct TrayAttributeRow {
  WORD id = 0;
  std::string feature;  // empty for a slot without a feature
  int32_t kind = 0;
  int slot = 0;  // 1..20
};

// The DDM id of an attribute of a slot (1..20); 0 outside.
WORD TrayAttributeId(int slot, int32_t kind);

class CDdmAdpt_PaperInDevice : public CDdmAdapter {
 public:
  CDdmAdpt_PaperInDevice(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size);

  // For slots 1 to 15, then 16 to 20: width, length, size, direction, type,
  // colour of each.
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  // Success with no values.
  bool GetValueList(WORD id, std::vector<int32_t>& values) override;

  // The id after the feeder exchange of `option` ("HCF2", "HCF1A3",
  // "HCF2A3"); any other option leaves it.
  static WORD RemapHcfTrayId(WORD id, const std::string& option);
  // The row of an id; false when none.
  static bool LookupTrayAttribute(WORD id, TrayAttributeRow& row);

 private:
  HRESULT GetTrayPaperSize(const DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                           bool fourTrayHC, int hcfKind, int32_t* value);
  HRESULT GetTrayPaperType(const DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                           int32_t* value);
  HRESULT GetTrayPaperDimension(const DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                                bool fourTrayHC, int32_t* value);
  HRESULT GetTrayPaperColor(const DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                            int32_t* value);
  HRESULT GetTrayPaperDirection(const DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row,
                                int32_t* value);
  // `requested` is the id as the caller gave it: the tray's other ids are
  // read and written through the manager from its slot, so that the
  // feeder exchange applies to them as well.
  HRESULT SetTrayPaperSize(DEVMODEW* devmode, DWORD devmodeSize, WORD requested, const TrayAttributeRow& row,
                           int32_t value);
  HRESULT SetTrayPaperDirection(DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row, int32_t value);
  HRESULT SetTrayPaperType(DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row, int32_t value);
  HRESULT SetTrayPaperDimension(DEVMODEW* devmode, DWORD devmodeSize, WORD requested, const TrayAttributeRow& row,
                                int32_t value);
  HRESULT SetTrayPaperColor(DEVMODEW* devmode, DWORD devmodeSize, const TrayAttributeRow& row, int32_t value);
  // Reads of "TrayComposition" and "HCFTray": whether the tray set is
  // "4TrayHC", and 0 without a feeder, 2 with a two-slot feeder option
  // ("HCF2", "HCF2A3"), else 1.
  bool IsFourTrayHC(const DEVMODEW* devmode, DWORD devmodeSize);
  int HcfKind();
  bool IsFeedDirectionFB(const DEVMODEW* devmode, DWORD devmodeSize);
};

}  // namespace Kppf
