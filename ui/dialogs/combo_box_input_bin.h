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
#include "ui/dialogs/tool_tip.h"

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

  // The combo box's own initialisation with its own tooltip (`toolTip` is
  // not used), then the valid trays published and read back.
  bool Initialize(CToolTip* toolTip) override;
  // The base refresh, then the whole box repainted at once.
  LRESULT Refresh(CMsgInfo* message) override;
  // The list as a combo box fills it, then the trays' texts and column
  // widths; with "pfsst_UseComboBoxExtension" "On" the dropped list is
  // widened to the rows' total width when the box is narrower; the
  // tooltip's text follows.
  void ApplyChanges(uint32_t flags, bool synced) override;
  // The state icon, then a tray's feed-direction icon.
  void DrawItemIcons(DRAWITEMSTRUCT* item) override;
  // The option's text, then the tray's columns.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // Makes the own tooltip's window for the box (widest tips: INT_MAX) and
  // registers the box with it.
  void SetToolTip(CToolTip* toolTip) override;
  // The selected option's row as one line: its text, size, type and colour
  // each padded with blanks to its column.
  std::u16string GetCurrentOptionText() override;

  // The size, type and colour columns of a row `row` (of the list position
  // `position`): measured widths with the extension on, else fixed dialog
  // units; a tray without colour lets its type column run to the row's end.
  virtual void GetColumns(const RECT& row, bool hasColor, RECT& size, RECT& type, RECT& color);
  int32_t GetNameWidth() const { return m_nameWidth; }
  int32_t GetSizeWidth() const { return m_sizeWidth; }
  int32_t GetTypeWidth() const { return m_typeWidth; }
  int32_t GetColorWidth() const { return m_colorWidth; }
  int32_t GetTotalWidth() const { return m_totalWidth; }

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
  // The paper type of the Bypass row ("BypassPaperType", or for the OHP
  // tray list under PostScript "OHPPaperType" or "PaperType"), its
  // bracketed part removed; empty without "PDLKind".
  virtual std::u16string GetBypassPaperTypeText();
  // Whether the "Auto" entry shows the paper of the automatic selection.
  bool ShowsAutoPaper() const { return m_showAutoPaper; }

 protected:
  virtual void PublishValidTrays();
  virtual void ReadValidTrays();
  // The listed option names in list order.
  std::vector<std::string> ListedOptions();

  std::vector<std::string> m_validTrays;
  bool m_showAutoPaper;
  std::map<std::string, std::unique_ptr<CTrayInfo>> m_trayInfo;
  int32_t m_nameWidth = 0;
  int32_t m_typeWidth = 0;
  int32_t m_sizeWidth = 0;
  int32_t m_colorWidth = 0;
  int32_t m_totalWidth = 0;
  CToolTip m_ownToolTip;

 private:
  // Dialog units across in pixels.
  int32_t DialogUnits(int32_t units);
  // (int)(LOGPIXELSX / 96.0 x 14) of the box.
  int32_t IconAllowance();
  // The device tray of the listed option `name`; 0 for none.
  uint32_t DeviceTray(const std::string& name, const std::vector<std::string>& listed);
};

}  // namespace sheetui
