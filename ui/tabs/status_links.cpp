/*
 * Opens the status tool, the local monitor or a web page when a button or picture is clicked, and
 * shows one picture only while a registry value says the link is up. Text that comes from the
 * device or from the string module passes a check before it can reach the shell: a device address
 * is first built into a URL, and every URL is then tested for its scheme and characters. The link
 * picture works in a cycle: a timer reads the registry, the state is kept in the object, and a
 * posted refresh lets the page apply it to the window. Tools and queries are made by virtual
 * methods and live only for one click.
 */
#include "ui/tabs/status_links.h"

#include <new>
#include <vector>

#include "compat/shellapi.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/adc_information_control.h"
#include "ui/entry/bidi_exe.h"
#include "ui/entry/prop_sheet.h"

namespace sheetui {
namespace {

constexpr char kBitmap[] = "*Bitmap:";
// Compared with the size of a std::string, so a non-ASCII letter counts with each of its UTF-8
// bytes.
constexpr size_t kMaxHostBytes = 253;

bool IsHostByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// "[" IPv6 "]": hexadecimal digits, ':' and '.' (an embedded IPv4 tail).
bool IsBracketedAddress(const std::string& address) {
  // The size is tested first, so front() and back() are never called on an empty string. Four
  // characters is the length of the shortest address, "[::]".
  if (address.size() < 4 || address.front() != '[' || address.back() != ']') return false;
  bool colon = false;
  for (size_t i = 1; i + 1 < address.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (c == ':') colon = true;
    if (!hex && c != ':' && c != '.') return false;
  }
  return colon;
}

bool IsHostName(const std::string& address) {
  if (address.empty() || address.size() > kMaxHostBytes || address.front() == '.' || address.front() == '-') {
    return false;
  }
  for (unsigned char c : address) {
    // Bytes from 0x80 up pass here, and MakeDeviceWebAddress checks their encoding afterwards. The
    // loop variable has to be unsigned: as a negative char such a byte would count as below 0x80
    // and be refused.
    if (c < 0x80 && !IsHostByte(c)) return false;
  }
  return true;
}

}  // namespace

bool MakeDeviceWebAddress(const std::string& address, std::u16string& url) {
  if (!IsBracketedAddress(address) && !IsHostName(address)) return false;
  const std::u16string wide = Kppf::Utf8ToWide(address);
  if (wide.empty()) return false;
  // Malformed UTF-8 does not survive the way back unchanged.
  if (Kppf::WideToUtf8(wide) != address) return false;
  for (char16_t c : wide) {
    // A U+FFFD that was really in the input survives the round trip, so it is refused here. The
    // second range covers DEL, the C1 controls and the no-break space, which as non-ASCII
    // characters got past IsHostName.
    if (c == 0xFFFD || c < 0x21 || (c >= 0x7F && c < 0xA1)) return false;
  }
  url = u"http://" + wide + u"/";
  return true;
}

bool IsWebAddress(const std::u16string& url) {
  auto startsWith = [&](std::u16string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      // Only ASCII capitals are folded, independent of the locale: 'H' (72) becomes 'h' (104).
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!startsWith(u"http://") && !startsWith(u"https://")) return false;
  for (char16_t c : url) {
    if (c <= 0x20 || c == 0x7F || c == u'"') return false;
  }
  return true;
}

bool OpenWebAddress(const std::u16string& url) {
  if (!IsWebAddress(url)) return false;
  ShellExecuteW(nullptr, u"open", url.c_str(), nullptr, nullptr, SW_SHOW);
  return true;
}

LRESULT OpenCorporateWebSite(Kppf::IDataMgr* dataMgr) {
  std::u16string url;
  if (dataMgr && dataMgr->LoadString(kWebSiteString, url)) OpenWebAddress(url);
  return 1;
}

void LaunchStatusToolWithUpdate(CBidiExe& tool, Kppf::IDataMgr* dataMgr) {
  tool.Initialize(dataMgr);
  tool.Launch(true);
}

int32_t ReadBidiLinkValue(HANDLE printer, const std::u16string& key) {
  // The per-printer reader takes up to four bytes of any type: the value is
  // first checked to be a DWORD.
  std::u16string path;
  if (!printer || !Kppf::GetPerPrinterKeyPath(printer, path)) return 0;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (path + u"\\" + key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    return 0;
  }
  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks for the type and size only. The value itself is fetched below by the
  // per-printer reader.
  const LSTATUS status = RegQueryValueExW(opened, kBidiLinkValue, nullptr, &type, nullptr, &size);
  RegCloseKey(opened);
  // The text "1" fails on its type, and so does a binary value of eight bytes beginning with 1.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(DWORD)) return 0;
  DWORD value = 0;
  if (!Kppf::GetPerPrinterDword(printer, key, kBidiLinkValue, value)) return 0;
  return static_cast<int32_t>(value);
}

int32_t ReadBidiLinkState(HANDLE printer) { return ReadBidiLinkValue(printer, kPrinterBidiKey); }

// ---- CButton_PrinterStatus

std::unique_ptr<CCtrlBase> CButton_PrinterStatus::Create(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                         HWND dialog, const std::string& name,
                                                         const std::string& page) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) CButton_PrinterStatus(owner, dataMgr, dialog, name, page));
}

LRESULT CButton_PrinterStatus::OnCommand(CMsgInfo& message) {
  // The bound feature decides what a click does, not the name of the control.
  if (GetFeatureName() == kInvokeBidiFeature) {
    if (std::unique_ptr<CBidiExe> tool = MakeStatusTool()) LaunchStatusToolWithUpdate(*tool, m_dataMgr);
  } else if (std::unique_ptr<CADCInfomationControl> query = MakeDeviceQuery()) {
    // Asked before Execute, so a local printer is never queried for an address.
    if (query->IsLocalConnection()) {
      query->LaunchLocalStatusMonitor();
    } else {
      std::string address;
      std::u16string url;
      // The order matters: the address is looked at only after the query succeeded, and `url` is
      // used only when it was built.
      if (query->Execute(CADCInfomationControl::kModeAddress, address) == CADCInfomationControl::kSuccess &&
          MakeDeviceWebAddress(address, url)) {
        OpenWebAddress(url);
      }
    }
  }
  // Reached from every branch, also when nothing could be started, so the button's normal handling
  // is not lost.
  return CButton::OnCommand(message);
}

std::unique_ptr<CADCInfomationControl> CButton_PrinterStatus::MakeDeviceQuery() {
  return std::unique_ptr<CADCInfomationControl>(new (std::nothrow)
                                                    CADCInfomationControl(GetDialogWindow(), m_dataMgr));
}

std::unique_ptr<CBidiExe> CButton_PrinterStatus::MakeStatusTool() {
  return std::unique_ptr<CBidiExe>(new (std::nothrow) CBidiExe());
}

// ---- CButton_ExecuteWebSite, CActionBitmap_Corporation

LRESULT CButton_ExecuteWebSite::OnCommand(CMsgInfo&) { return OpenCorporateWebSite(m_dataMgr); }

LRESULT CActionBitmap_Corporation::InitDisplay(CMsgInfo* message) {
  const LRESULT result = CBitmapCtrl::Refresh(message);
  std::vector<std::string> values;
  uint32_t number = 0;
  // values[1] is read only once two values are known to exist. The id must lie in 1 to 65535,
  // because resource ids have 16 bits.
  if (FAILED(m_dataMgr->GetFeatureAttribute(GetFeatureName(), kBitmap, values)) || values.size() < 2 ||
      !Kppf::ParseUnsignedDecimal(values[1].c_str(), number) || number == 0 || number > 0xFFFF) {
    return result;
  }
  HMODULE module = m_dataMgr->LoadResourceModule(Kppf::Utf8ToWide(values[0]), number, RT_BITMAP, 0);
  const HBITMAP bitmap = LoadBitmap(module, number);
  if (!bitmap) return result;
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) == static_cast<int>(sizeof info) && GetWindow()) {
    // The two flags make the zero position and the null window order count for nothing, so only
    // the size changes.
    SetWindowPos(GetWindow(), nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
  }
  // This bitmap was loaded only to be measured and is owned here.
  DeleteObject(bitmap);
  return result;
}

LRESULT CActionBitmap_Corporation::OnClick(CMsgInfo&) { return OpenCorporateWebSite(m_dataMgr); }

// ---- CActionBitmap_BidiLink

CActionBitmap_BidiLink::~CActionBitmap_BidiLink() {
  // A reader exists only if Initialize also set the timer. The window is the one remembered at
  // that time, since a timer has to be killed on the window it was set for.
  if (m_reader) {
    m_reader.reset();
    KillTimer(m_timerWindow, kBidiLinkTimer);
  }
}

bool CActionBitmap_BidiLink::Initialize(CToolTip* toolTip) {
  std::string option;
  // The test for an existing reader keeps a second Initialize from starting again. The option must
  // read exactly "On".
  if (!m_reader && SUCCEEDED(m_dataMgr->GetCurrentOption(kBidiCommunicationFeature, option)) && option == "On") {
    m_reader.reset(new (std::nothrow) StatusReader{m_dataMgr->GetPrinter(), kPrinterBidiKey});
    if (m_reader) {
      m_timerWindow = GetWindow();
      // With no timer procedure the ticks arrive as WM_TIMER messages, which WindowProc handles.
      SetTimer(m_timerWindow, kBidiLinkTimer, kBidiLinkPeriod, nullptr);
    }
  }
  return CCtrlBase::Initialize(toolTip);
}

LRESULT CActionBitmap_BidiLink::Refresh(CMsgInfo* message) {
  CBitmapCtrl::Refresh(message);
  if (const HWND window = GetWindow()) {
    // The state is 0 until the first tick has read the registry, so the picture starts hidden even
    // if the link is already up. A value such as 2 hides it too.
    const bool linked = m_linkState == 1;
    ShowWindow(window, linked ? SW_SHOW : SW_HIDE);
    EnableWindow(window, linked ? TRUE : FALSE);
  }
  return 1;
}

LRESULT CActionBitmap_BidiLink::WindowProc(CMsgInfo& message) {
  if (m_reader && message.GetMessage() == WM_TIMER) {
    m_linkState = ReadBidiLinkValue(m_reader->printer, m_reader->key);
    // Posted, not called: the page refreshes the picture in its own turn, after this message is
    // done.
    PostMessageW(GetDialogWindow(), kMsgRefresh, GetControlID(), 0);
  }
  return CActionBitmap::WindowProc(message);
}

LRESULT CActionBitmap_BidiLink::OnClick(CMsgInfo&) {
  if (std::unique_ptr<CBidiExe> tool = MakeStatusTool()) LaunchStatusToolWithUpdate(*tool, m_dataMgr);
  return 1;
}

std::unique_ptr<CBidiExe> CActionBitmap_BidiLink::MakeStatusTool() {
  return std::unique_ptr<CBidiExe>(new (std::nothrow) CBidiExe());
}

}  // namespace sheetui
