// CComboBox_InputBinAndPaperInfo: the paper-source combo box. It lists the
// options of "InputBin" like any combo box and, for every tray, the paper
// the device reports in it (the per-tray model variables the device
// auto-configuration fills: "PaperSize_TrayN", "PaperDirection_TrayN",
// "PaperType_TrayN", "PaperColor_TrayN"). Which options are device trays,
// and in which order the device numbers them, comes from the constraint
// side's list "@CM_InputBin_ADCSequence", published as "ValidTray".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/combo_box.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The texts of the paper in one listed tray.
struct CTrayInfo {
  std::u16string type;
  std::u16string size;
  std::u16string color;
};

// The names of "ValidTray" (each followed by "#"), in order; a last part
// without its closing "#" is dropped.
std::vector<std::string> ReadValidTrays(const std::string& text);

// The valid trays: "@CM_InputBin_ADCSequence" for "InputBin" less the
// bins the constraints hide (state 9), joined, each followed by "#".
std::string ValidTraysText(Kppf::IDataMgr* dataMgr);

// The tray position (from 1) of the option `name` among `validTrays`, one
// more from the Bypass ordinal on; -1 when it is no valid tray. `listed`
// are the listed options (display state not 7) in list order.
int32_t TrayPosition(const std::string& name, const std::vector<std::string>& validTrays,
                     const std::vector<std::string>& listed);

// The feed-direction icon of a tray's direction value: 22720 for "SEF" and
// 22721 for "LEF", swapped with `swapped` ("pfsst_FeedDirection" "FB"); 0
// for any other value.
WORD FeedDirectionIcon(const std::string& direction, bool swapped);

// The number of blanks that fill a column of `columnWidth` after a text of
// `textWidth` with blanks of `blankWidth` (rounded, never negative; 0 for a
// blank without width).
int32_t PaddingBlanks(int32_t columnWidth, int32_t textWidth, int32_t blankWidth);

class CComboBox_InputBinAndPaperInfo : public CComboBox {
 public:
  // `showAutoPaper`: the "Auto" entry shows the paper of the automatic
  // selection.
  CComboBox_InputBinAndPaperInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                 const std::string& name, bool showAutoPaper);
  ~CComboBox_InputBinAndPaperInfo() override;

  // The combo box's own initialisation, then the valid trays published
  // and read back.
  bool Initialize(CToolTip* toolTip) override;

  // The valid trays as read back.
  const std::vector<std::string>& GetValidTrays() const { return m_validTrays; }
  // The tray position of the listed option at `position`; -1 for none.
  virtual int32_t GetTrayPosition(uint32_t position);
  // Rebuilds the texts of every listed option's tray.
  virtual void BuildTrayInfo();
  // The tray texts of option `name`; null when it has none.
  const CTrayInfo* GetTrayInfo(const std::string& name) const;
  // The size text of device tray `tray`: its size and feed direction.
  virtual std::u16string GetTraySizeText(uint32_t tray);
  virtual std::u16string GetTrayTypeText(uint32_t tray);

 protected:
  virtual void PublishValidTrays();
  virtual void ReadValidTrays();
  // The listed option names in list order.
  std::vector<std::string> ListedOptions();

  std::vector<std::string> m_validTrays;
  bool m_showAutoPaper;
  std::map<std::string, std::unique_ptr<CTrayInfo>> m_trayInfo;
};

}  // namespace sheetui
