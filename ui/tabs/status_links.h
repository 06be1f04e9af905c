// The controls that lead from the pages to programs and pages outside the
// driver: the status tool, the device's own web page and the web address
// of the package's string module.
//
//   CButton_PrinterStatus     BTN_T003_InvokeEWS, BTN_T013_InvokeEWS: bound
//                             to "InvokeBidi" it starts the status tool with
//                             " -u"; otherwise a local connection starts the
//                             local status monitor and a network one opens
//                             "http://<device address>/"
//   CButton_ExecuteWebSite    BTN_D029_ExecuteWebSite: opens string 8311
//   CActionBitmap_Corporation BMP_T003_Corporation: opens string 8311; the
//                             picture takes the size of its "*Bitmap:"
//   CActionBitmap_BidiLink    BMP_T003_BidiLink: while
//                             "BiDirectionalCommunication" is "On", reads
//                             the per-printer DWORD "BidiLink" (key
//                             "Printer Bidi") every 5 seconds and is shown
//                             and enabled only while it is 1; a click starts
//                             the status tool with " -u"
//
// Addresses are outside input: a device address is used only when it is a
// plain host name or IP address, and only http: and https: addresses are
// ever handed to ShellExecuteW.
#pragma once

#include <memory>
#include <string>

#include "compat/windows.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"

namespace sheetui {

class CADCInfomationControl;
class CBidiExe;

inline constexpr UINT kWebSiteString = 8311;
inline constexpr UINT_PTR kBidiLinkTimer = 1;
inline constexpr UINT kBidiLinkPeriod = 5000;  // ms
inline constexpr char16_t kBidiLinkValue[] = u"BidiLink";
inline constexpr char kInvokeBidiFeature[] = "InvokeBidi";
inline constexpr char kBidiCommunicationFeature[] = "BiDirectionalCommunication";

// True for a device address that is a host name (letters, digits, '-',
// '_', '.' and non-ASCII UTF-8 letters, at most 253 bytes, not beginning
// with '.' or '-') or an IPv4 or bracketed IPv6 address; then `url` is
// "http://" + the address (UTF-8 to UTF-16) + "/". False, `url` untouched,
// for anything else (a blank, '/', '\', a quote, ':' outside brackets, a
// scheme, control characters, malformed UTF-8, empty).
bool MakeDeviceWebAddress(const std::string& address, std::u16string& url);

// True when `url` begins with "http://" or "https://" (without case), has
// something after it and holds no blank, control character or double quote.
bool IsWebAddress(const std::u16string& url);

// ShellExecuteW(no window, "open", url, no parameters, no directory,
// SW_SHOW) when IsWebAddress; true when it was handed over (its answer is
// not examined).
bool OpenWebAddress(const std::u16string& url);

// The web address of string 8311 opened (OpenWebAddress). 1.
LRESULT OpenCorporateWebSite(Kppf::IDataMgr* dataMgr);

// The status tool started with " -u" (CBidiExe: Initialize, Launch).
void LaunchStatusToolWithUpdate(CBidiExe& tool, Kppf::IDataMgr* dataMgr);

// The link state: the DWORD "BidiLink" under the printer's "Printer Bidi"
// key (ReadBidiLinkValue); 0 when it cannot be read (missing, another type
// or size).
int32_t ReadBidiLinkState(HANDLE printer);
// The REG_DWORD "BidiLink" under `key` of the printer's per-printer key.
int32_t ReadBidiLinkValue(HANDLE printer, const std::u16string& key);

class CButton_PrinterStatus : public CButton {
 public:
  using CButton::CButton;
  // The factory's maker: the button with string id 0; null when memory is
  // short.
  static std::unique_ptr<CCtrlBase> Create(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                           const std::string& name, const std::string& page);

  // The status tool, the local monitor or the device's web page (see the
  // file note); then the generic button command, whose answer it gives.
  LRESULT OnCommand(CMsgInfo& message) override;

 protected:
  // The device query over the page's window (the plug-in's run).
  virtual std::unique_ptr<CADCInfomationControl> MakeDeviceQuery();
  virtual std::unique_ptr<CBidiExe> MakeStatusTool();
};

class CButton_ExecuteWebSite : public CButton {
 public:
  using CButton::CButton;
  // OpenCorporateWebSite.
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CActionBitmap_Corporation : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  // CBitmapCtrl::Refresh (its answer); then the picture window takes the
  // size of the "*Bitmap:" bitmap (module list, decimal id) without
  // moving; it keeps its layout size when there is none.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // OpenCorporateWebSite.
  LRESULT OnClick(CMsgInfo& message) override;
};

class CActionBitmap_BidiLink : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  // Timer 1 of the picture window is killed when it was started.
  ~CActionBitmap_BidiLink() override;

  // With "BiDirectionalCommunication" "On" (once): the reader of the
  // printer's "Printer Bidi" key, and timer 1 every 5000 ms on the picture
  // window. Then CCtrlBase::Initialize.
  bool Initialize(CToolTip* toolTip) override;
  // CBitmapCtrl::Refresh, then the picture shown and enabled when the link
  // state is 1, hidden and disabled otherwise. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // WM_TIMER with a reader: the link state read again, and the refresh
  // (WM_APP+1, the control's item id, 0) posted to the page. Then on to
  // the picture's own handling.
  LRESULT WindowProc(CMsgInfo& message) override;
  // The status tool with " -u". 1.
  LRESULT OnClick(CMsgInfo& message) override;

  int32_t GetLinkState() const { return m_linkState; }
  bool HasStatusReader() const { return m_reader != nullptr; }

 protected:
  virtual std::unique_ptr<CBidiExe> MakeStatusTool();

 private:
  struct StatusReader {
    HANDLE printer = nullptr;
    std::u16string key;
  };
  std::unique_ptr<StatusReader> m_reader;
  HWND m_timerWindow = nullptr;
  int32_t m_linkState = 0;
};

}  // namespace sheetui
