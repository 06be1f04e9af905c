// The About dialog (DLG_D029_About) and its texts.
//
//   CDlgAbout                    with "pfsst_NewCI" "On" item 30081 is
//                                hidden before the controls are made
//   CStaticText_VersionInfo      the model name, version, comment and
//                                legal-notice texts, in their own fonts;
//                                with "pfsst_NewCI" "On" drawn
//                                transparently in the logo's text colour
//   CBitmapCtrl_CorporationLogo  the banner: the dialog grows to it and the
//                                items around it move; the comment is
//                                drawn over it
//
// The texts are composed from strings of the package's string module, the
// version resource of the plug-in (kept in the package's resource module
// that holds RT_VERSION 1: the plug-in file itself carries none here) and
// the device description; under the PostScript core driver also from the
// version resource of the core driver's configuration module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/static_text.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// String ids of the About texts.
inline constexpr UINT kAboutVersionFormat = 8303;   // the version line, formatted
inline constexpr UINT kAboutVersionSuffix = 8305;
inline constexpr UINT kAboutVersionTitle = 8307;
inline constexpr UINT kAboutLanguageId = 8308;
inline constexpr UINT kAboutCoreVersionTitle = 8309;
inline constexpr UINT kAboutCustomisedMark = 26305;
inline constexpr UINT kAboutCommentTitle = 26306;
// Items of the About template.
inline constexpr int kAboutFrameItem = 30081;
inline constexpr int kAboutModelItem = 3802;
inline constexpr int kAboutVersionItem = 3803;
inline constexpr int kAboutLegalItem = 3805;
inline constexpr int kAboutCommentItem = 3807;
// Longest formatted version line, in UTF-16 units.
inline constexpr size_t kAboutVersionLineMax = 128;

// The version resource's parts the dialog shows.
struct AboutVersionInfo {
  DWORD productVersionMS = 0;
  DWORD productVersionLS = 0;
  std::u16string legal;  // "LegalCopyRight" of the first translation
  bool hasLegal = false;
};

// Reads a copied version block: the product version from "\", the first
// translation, and "\StringFileInfo\<lang><codepage>\LegalCopyRight"; true
// when the legal text exists. False for a malformed block.
bool ReadVersionInfo(const std::vector<BYTE>& block, AboutVersionInfo& info);
// The text `name` of the first translation's string table; false without.
bool ReadVersionString(const std::vector<BYTE>& block, const std::u16string& name, std::u16string& text);
// The version resource (RT_VERSION 1) of `module`, copied; false without.
bool CopyModuleVersionBlock(HMODULE module, std::vector<BYTE>& block);
// The plug-in's own version: from the resource module of the "String"
// list that holds RT_VERSION 1. False (info untouched) without one.
bool ReadOwnVersionInfo(Kppf::IDataMgr* dataMgr, AboutVersionInfo& info);

// One argument of the version line: a number or a text.
struct FormatArg {
  bool text = false;
  DWORD number = 0;
  std::u16string value;
};
// `format` with wsprintf's conversions (%d %i %u %x %X %s, with flags,
// width, precision and the size letters h and l; "%%"), the arguments taken
// in order, cut to `limit` units. Empty when a conversion is unknown, asks
// for more arguments than there are, or takes a text for a number or a
// number for a text: a format from a resource module is never trusted.
std::u16string FormatWithArgs(const std::u16string& format, const std::vector<FormatArg>& args, size_t limit);

// The version text: 8307, LF, 8303 formatted with the four 16-bit halves
// of the product version, 8308 and `uiContext`, a space, 8305, and " " +
// 26305 when "*PDCTID:" is set.
std::u16string GetAboutVersionText(Kppf::IDataMgr* dataMgr, const AboutVersionInfo& info, int32_t uiContext);
// Empty unless "*PDCTID:" is set; then 26306 and "*AdditionalVersionComment:"
// with every "&" doubled.
std::u16string GetAboutCommentText(Kppf::IDataMgr* dataMgr);
// The own legal notice; under "PDLKind" "PS" followed by LF, 8309, the core
// configuration module's "ProductVersion", LF and its "LegalCopyRight";
// otherwise after two LFs.
std::u16string GetAboutLegalText(Kppf::IDataMgr* dataMgr, const AboutVersionInfo& own);
// The version block of the configuration module of the printer's driver
// (GetPrinterDriverW level 2); false without one.
bool ReadCoreConfigVersionBlock(HANDLE printer, std::vector<BYTE>& block);
// "*FontColor:" of "CorporateLogo": black for "Black", white otherwise.
COLORREF GetLogoTextColor(Kppf::IDataMgr* dataMgr);
// "pfsst_NewCI" is "On".
bool IsNewCorporateIdentity(Kppf::IDataMgr* dataMgr);

class CDlgAbout : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // Item 30081 hidden with "pfsst_NewCI" "On"; then the controls.
  LRESULT InitControls(CMsgInfo& message) override;
};

class CStaticText_VersionInfo : public CStaticText {
 public:
  // The text and the font by the layout name (see the .cpp's table).
  CStaticText_VersionInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                          const std::string& page, UINT stringId);
  ~CStaticText_VersionInfo() override;

  // When anything changed: the font (made once, its height in pixels at
  // 96 dpi with "pfsst_NewCI" "On", else at the dialog's) and the text
  // given to the window. Then UpdateState. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // "pfsst_NewCI" "On": the logo's text colour, a transparent background,
  // the null brush. Otherwise 0 (the dialog's colours).
  LRESULT OnCtlColorStatic(CMsgInfo& message) override;

  // The display information's state: the layout does not hide these texts.
  int32_t ComputeState() override;

  const std::u16string& GetText() const { return m_text; }
  const LOGFONTW& GetLogFont() const { return m_logFont; }

 private:
  std::u16string m_text;
  HFONT m_font = nullptr;
  LOGFONTW m_logFont{};
};

class CBitmapCtrl_CorporationLogo : public CBitmapCtrl {
 public:
  CBitmapCtrl_CorporationLogo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                              const std::string& name, std::u16string comment);
  ~CBitmapCtrl_CorporationLogo() override;

  // The banner set into the window; the dialog grows by the banner's
  // overhang and items 3802, 3803, 3805, 3807 and 1 move and grow with it.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The banner, then the comment over it in item 3807's place.
  bool OnPaint() override;

  // A window's rectangle in its parent's client coordinates.
  virtual bool GetChildRect(HWND window, RECT& rect);
  // Both false when the item does not exist.
  virtual bool MoveItemBy(int item, int dx, int dy);
  virtual bool GrowItemBy(int item, int dw, int dh);
  virtual void DrawBitmap(HDC dc);

  const std::u16string& GetComment() const { return m_comment; }

 private:
  std::u16string m_comment;
  HBITMAP m_banner = nullptr;
};

}  // namespace sheetui
