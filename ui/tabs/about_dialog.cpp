/*
 * Builds the texts of the about dialog and fits the dialog around its logo bitmap. The version
 * readers copy a version block out of a module or of the printer driver's configuration file and
 * take numbers and strings from it; the text functions join these with string resources and data
 * manager attributes. CStaticText_VersionInfo chooses its text and font by control name when
 * constructed and puts them into the window in Refresh. CBitmapCtrl_CorporationLogo resizes the
 * dialog and shifts its items in InitDisplay, and later paints the bitmap with the comment over
 * it.
 */
#include "ui/tabs/about_dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "compat/version_info.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/msg_info.h"

namespace sheetui {
namespace {

constexpr char kModelName[] = "*ModelName:";
constexpr char kProductId[] = "*PDCTID:";
constexpr char kAdditionalComment[] = "*AdditionalVersionComment:";
constexpr char kNewCorporateIdentity[] = "pfsst_NewCI";

// Without a data manager the text is empty, so the callers can join the parts without checking
// each one.
std::u16string LoadText(Kppf::IDataMgr* dataMgr, UINT id) {
  std::u16string text;
  if (dataMgr) dataMgr->LoadString(id, text);
  return text;
}

bool GlobalText(Kppf::IDataMgr* dataMgr, const char* keyword, std::string& value) {
  value.clear();
  return dataMgr && SUCCEEDED(dataMgr->GetGlobalAttribute(keyword, value));
}

// An attribute that is present but empty counts as no product id.
bool HasProductId(Kppf::IDataMgr* dataMgr) {
  std::string value;
  return GlobalText(dataMgr, kProductId, value) && !value.empty();
}

// Keeps leading zeros, which a string-table name needs: 0x0409 gives "0409".
std::u16string Hex4(WORD value) {
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(value >> shift) & 15];
  return text;
}

// The first translation's string-table name ("040904b0").
bool FirstTable(const std::vector<BYTE>& block, std::u16string& table) {
  size_t offset = 0;
  UINT length = 0;
  std::string error;
  // A translation is two 16-bit values, language and code page, so fewer than four bytes hold
  // none.
  if (!compat::FindVersionValue(block.data(), block.size(), u"\\VarFileInfo\\Translation", offset, length, error) ||
      length < 4) {
    return false;
  }
  const BYTE* at = block.data() + offset;
  // Put together byte by byte, low byte first, so the block needs no alignment. The bytes 09 04 b0
  // 04 give 0x0409 and 0x04b0, hence "040904b0".
  table = Hex4(static_cast<WORD>(at[0] | (at[1] << 8))) + Hex4(static_cast<WORD>(at[2] | (at[3] << 8)));
  return true;
}

std::u16string Number(DWORD value, bool isSigned, int base, bool upper) {
  std::u16string digits;
  bool negative = false;
  uint64_t v = value;
  if (isSigned && static_cast<int32_t>(value) < 0) {
    negative = true;
    // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart in 32:
    // 0x80000000 gives 2147483648.
    v = static_cast<uint64_t>(-static_cast<int64_t>(static_cast<int32_t>(value)));
  }
  const char16_t* set = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  // Runs at least once, so that 0 gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), set[v % base]);
    v /= base;
  } while (v);
  if (negative) digits.insert(digits.begin(), u'-');
  return digits;
}

}  // namespace

// The answer tells whether the legal text was found, not whether the block could be read: the
// product version may be filled in although the result is false.
bool ReadVersionInfo(const std::vector<BYTE>& block, AboutVersionInfo& info) {
  std::string error;
  if (!compat::CheckVersionBlock(block.data(), block.size(), error)) return false;
  size_t offset = 0;
  UINT length = 0;
  if (compat::FindVersionValue(block.data(), block.size(), u"\\", offset, length, error)) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, block.data() + offset, sizeof fixed);
    info.productVersionMS = fixed.dwProductVersionMS;
    info.productVersionLS = fixed.dwProductVersionLS;
  }
  info.hasLegal = ReadVersionString(block, u"LegalCopyRight", info.legal);
  return info.hasLegal;
}

// Looks only in the table of the block's first translation. When nothing is found, `text` keeps
// what the caller had in it.
bool ReadVersionString(const std::vector<BYTE>& block, const std::u16string& name, std::u16string& text) {
  std::u16string table;
  if (!FirstTable(block, table)) return false;
  size_t offset = 0;
  UINT length = 0;
  bool isText = false;
  std::string error;
  if (!compat::FindVersionValue(block.data(), block.size(), u"\\StringFileInfo\\" + table + u"\\" + name, offset,
                                length, error, &isText) ||
      !isText) {
    return false;
  }
  // The text runs to its first NUL, which the block holds within its length.
  text.clear();
  // The length counts UTF-16 units, so it is doubled to reach the end in bytes: 3 units from
  // offset 100 are the bytes 100 to 105.
  for (size_t at = offset; length > 0 && at + 1 < offset + 2 * length; at += 2) {
    const char16_t unit = static_cast<char16_t>(block[at] | (block[at + 1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  return true;
}

bool CopyModuleVersionBlock(HMODULE module, std::vector<BYTE>& block) {
  if (!module) return false;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION);
  if (!found) return false;
  const auto* first = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (!first || size == 0) return false;
  // Copied out, because the resource memory belongs to the module while the caller keeps the
  // block.
  block.assign(first, first + size);
  return true;
}

bool ReadOwnVersionInfo(Kppf::IDataMgr* dataMgr, AboutVersionInfo& info) {
  std::u16string list;
  if (!dataMgr || !dataMgr->GetResourceDllName("String", list)) return false;
  std::vector<BYTE> block;
  if (!CopyModuleVersionBlock(dataMgr->LoadResourceModule(list, 1, RT_VERSION, 0), block)) return false;
  // Filled from scratch and then assigned whole, so no value from an earlier read survives in
  // `info`. The early returns above leave `info` untouched.
  AboutVersionInfo read;
  ReadVersionInfo(block, read);
  info = read;
  return info.hasLegal;
}

// A small printf for texts that come from resources. Arguments are taken in order and must match
// the kind of their conversion; a mismatch, a missing argument or an unknown conversion gives an
// empty text. "%d.%02d" with 3 and 7 gives "3.07".
std::u16string FormatWithArgs(const std::u16string& format, const std::vector<FormatArg>& args, size_t limit) {
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    // A lone percent sign at the end is a broken format and empties the result.
    if (++i >= format.size()) return {};
    if (format[i] == u'%') {
      out += u'%';
      continue;
    }
    bool left = false;
    bool zero = false;
    // A zero is taken as a flag here, so the width that follows starts with another digit. The '#'
    // is accepted without effect.
    for (; i < format.size() && (format[i] == u'-' || format[i] == u'0' || format[i] == u'#'); ++i) {
      left |= format[i] == u'-';
      zero |= format[i] == u'0';
    }
    size_t width = 0;
    for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
      // Held to `limit` after each digit, so a very long width can neither overflow nor ask for a
      // huge padding.
      width = std::min<size_t>(width * 10 + (format[i] - u'0'), limit);
    }
    size_t precision = SIZE_MAX;
    if (i < format.size() && format[i] == u'.') {
      // A point without digits means precision 0, which makes a text argument empty; SIZE_MAX
      // stands for no precision.
      precision = 0;
      for (++i; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i) {
        precision = std::min<size_t>(precision * 10 + (format[i] - u'0'), limit);
      }
    }
    // One size letter is skipped, as the numbers are all 32 bits wide. A second one, as in "%lld",
    // ends in the default case and empties the result.
    if (i < format.size() && (format[i] == u'l' || format[i] == u'h')) ++i;
    if (i >= format.size() || next >= args.size()) return {};
    const FormatArg& arg = args[next++];
    std::u16string piece;
    switch (format[i]) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
        if (arg.text) return {};
        piece = Number(arg.number, format[i] == u'd' || format[i] == u'i',
                       (format[i] == u'x' || format[i] == u'X') ? 16 : 10, format[i] == u'X');
        if (precision != SIZE_MAX && piece.size() < precision) piece.insert(0, precision - piece.size(), u'0');
        break;
      case u's':
      case u'S':
        if (!arg.text) return {};
        piece = arg.value.substr(0, precision);
        break;
      default:
        return {};
    }
    if (piece.size() < width) {
      const size_t pad = width - piece.size();
      // Left alignment wins over the zero flag, and texts are padded with spaces even when the
      // flag is set. "%04x" with 0xab gives "00ab".
      if (left) {
        piece.append(pad, u' ');
      } else {
        piece.insert(0, pad, zero && !arg.text ? u'0' : u' ');
      }
    }
    out += piece;
    if (out.size() >= limit) break;
  }
  // A piece can carry the text past the limit before the loop stops, so the excess is cut here.
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::u16string GetAboutVersionText(Kppf::IDataMgr* dataMgr, const AboutVersionInfo& info, int32_t uiContext) {
  std::u16string text = LoadText(dataMgr, kAboutVersionTitle) + u"\n";
  // The order is fixed by the format resource: the four parts of the product version, the language
  // text, the UI context. A dwProductVersionMS of 0x00020005 supplies 2 and 5.
  const std::vector<FormatArg> args = {
      {false, HIWORD(info.productVersionMS), {}},
      {false, LOWORD(info.productVersionMS), {}},
      {false, HIWORD(info.productVersionLS), {}},
      {false, LOWORD(info.productVersionLS), {}},
      {true, 0, LoadText(dataMgr, kAboutLanguageId)},
      {false, static_cast<DWORD>(uiContext), {}},
  };
  // If the format does not fit these arguments the line is empty, but the title and the suffix
  // still appear.
  text += FormatWithArgs(LoadText(dataMgr, kAboutVersionFormat), args, kAboutVersionLineMax);
  text.append(u" ").append(LoadText(dataMgr, kAboutVersionSuffix));
  if (HasProductId(dataMgr)) text.append(u" ").append(LoadText(dataMgr, kAboutCustomisedMark));
  return text;
}

std::u16string GetAboutCommentText(Kppf::IDataMgr* dataMgr) {
  if (!HasProductId(dataMgr)) return {};
  std::u16string text = LoadText(dataMgr, kAboutCommentTitle);
  std::string comment;
  if (GlobalText(dataMgr, kAdditionalComment, comment)) {
    for (char16_t c : Kppf::Utf8ToWide(comment)) {
      text += c;
      // Doubled because a static control reads a single ampersand as a mnemonic mark: "R&D" is
      // stored as "R&&D" and shows as "R&D".
      if (c == u'&') text += u'&';
    }
  }
  return text;
}

bool ReadCoreConfigVersionBlock(HANDLE printer, std::vector<BYTE>& block) {
  if (!printer) return false;
  DWORD needed = 0;
  // Called without a buffer only to learn the size; the call is expected to fail, so its result is
  // not looked at.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return false;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // The path points into `buffer`, which therefore has to live until the version calls below are
  // done.
  if (!driver->pConfigFile || !*driver->pConfigFile) return false;
  const DWORD size = GetFileVersionInfoSizeW(driver->pConfigFile, nullptr);
  if (size == 0) return false;
  block.assign(size, 0);
  return GetFileVersionInfoW(driver->pConfigFile, 0, size, block.data()) != FALSE;
}

std::u16string GetAboutLegalText(Kppf::IDataMgr* dataMgr, const AboutVersionInfo& own) {
  std::u16string text = own.hasLegal ? own.legal : std::u16string();
  std::string pdl;
  if (dataMgr && SUCCEEDED(dataMgr->GetCurrentOption("PDLKind", pdl)) && pdl == "PS") {
    // For "PS" the driver's own legal text comes first and the configuration file's version and
    // legal text follow. If that file cannot be read, only the line break is added.
    text += u"\n";
    std::vector<BYTE> block;
    if (ReadCoreConfigVersionBlock(dataMgr->GetPrinter(), block)) {
      std::u16string version;
      std::u16string legal;
      // A string that is not found stays empty, and the lines are built all the same.
      ReadVersionString(block, u"ProductVersion", version);
      ReadVersionString(block, u"LegalCopyRight", legal);
      text += LoadText(dataMgr, kAboutCoreVersionTitle) + version + u"\n" + legal;
    }
    return text;
  }
  // Other kinds have no core lines, and their legal text starts two lines lower instead.
  return u"\n\n" + text;
}

// White unless the first "*FontColor:" value is exactly "Black"; a failed read also gives white.
COLORREF GetLogoTextColor(Kppf::IDataMgr* dataMgr) {
  std::vector<std::string> values;
  if (dataMgr && SUCCEEDED(dataMgr->GetFeatureAttribute("CorporateLogo", "*FontColor:", values)) &&
      !values.empty() && values[0] == "Black") {
    return RGB(0, 0, 0);
  }
  return RGB(255, 255, 255);
}

bool IsNewCorporateIdentity(Kppf::IDataMgr* dataMgr) {
  std::string value;
  return dataMgr && SUCCEEDED(dataMgr->GetCurrentOption(kNewCorporateIdentity, value)) && value == "On";
}

// ---- CDlgAbout

LRESULT CDlgAbout::InitControls(CMsgInfo& message) {
  if (IsNewCorporateIdentity(m_dataMgr)) {
    // Hidden, not destroyed: the logo control still measures this item's rectangle when it lays
    // out the dialog.
    if (HWND frame = GetDlgItem(GetWindow(), kAboutFrameItem)) ShowWindow(frame, SW_HIDE);
  }
  return CDspBasic::InitControls(message);
}

// ---- CStaticText_VersionInfo

CStaticText_VersionInfo::CStaticText_VersionInfo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                                 const std::string& name, const std::string& page, UINT stringId)
    : CStaticText(owner, dataMgr, dialog, name, page, stringId) {
  // In points; Refresh turns it into pixels when it creates the font.
  m_logFont.lfHeight = 10;
  m_logFont.lfWeight = FW_NORMAL;
  const std::u16string arial = u"Arial";
  std::copy(arial.begin(), arial.end(), m_logFont.lfFaceName);
  AboutVersionInfo own;
  // The control's name alone decides which text is built. A name that matches none of the four
  // gets no text here and keeps the font set above.
  if (name == "TXT_D029_AboutModelName") {
    std::string model;
    if (GlobalText(dataMgr, kModelName, model)) m_text = Kppf::Utf8ToWide(model);
    m_logFont.lfHeight = 18;
    m_logFont.lfWeight = FW_BOLD;
  } else if (name == "TXT_D029_VersionInfo") {
    // The result is not needed: if the block cannot be read, `own` keeps its initial values and
    // the text is built from those.
    ReadOwnVersionInfo(dataMgr, own);
    const int32_t context = owner ? owner->GetUIContext(dialog) : Kppf::CSystemUIInfo::kUIContextNotComputed;
    m_text = GetAboutVersionText(dataMgr, own, context);
    m_logFont.lfWeight = FW_BOLD;
  } else if (name == "TXT_D029_CommentInfo") {
    m_text = GetAboutCommentText(dataMgr);
    const std::u16string face = u"MS Shell Dlg";
    // Cleared first so that the twelve characters copied next are followed by a NUL.
    std::fill(std::begin(m_logFont.lfFaceName), std::end(m_logFont.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), m_logFont.lfFaceName);
  } else if (name == "TXT_D029_CopyRightInfo") {
    ReadOwnVersionInfo(dataMgr, own);
    m_text = GetAboutLegalText(dataMgr, own);
  }
}

CStaticText_VersionInfo::~CStaticText_VersionInfo() {
  // WM_SETFONT does not hand the font over to the window, so it is deleted here.
  if (m_font) DeleteObject(m_font);
}

LRESULT CStaticText_VersionInfo::Refresh(CMsgInfo*) {
  if (CollectChanges() != 0) {
    if (HDC dc = GetDC(m_dialog)) {
      // The new identity uses a fixed 96 dpi, which gives the text the same pixel size on each
      // screen; otherwise the screen's own resolution applies.
      const int resolution = IsNewCorporateIdentity(m_dataMgr) ? 96 : GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(m_dialog, dc);
      // Created once and kept, so later refreshes reuse the same font.
      if (!m_font) {
        LOGFONTW font = m_logFont;
        // A negative height asks for the character height rather than the cell height. 10 points
        // give -13 at 96 dpi and -20 at 144.
        font.lfHeight = -(m_logFont.lfHeight * resolution / 72);
        m_font = CreateFontIndirectW(&font);
      }
    }
    if (HWND window = GetWindow()) {
      if (m_font) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
      SetWindowTextW(window, m_text.c_str());
    }
  }
  UpdateState();
  return 1;
}

LRESULT CStaticText_VersionInfo::OnCtlColorStatic(CMsgInfo& message) {
  if (!IsNewCorporateIdentity(m_dataMgr)) return 0;
  const HDC dc = reinterpret_cast<HDC>(message.GetWParam());
  SetTextColor(dc, GetLogoTextColor(m_dataMgr));
  // Together with the hollow brush returned below, this leaves the background unpainted, so the
  // logo shows through behind the text. A stock brush need not be deleted.
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

int32_t CStaticText_VersionInfo::ComputeState() { return GetFeatureState(); }

// ---- CBitmapCtrl_CorporationLogo

CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                         HWND dialog, const std::string& name, std::u16string comment)
    : CBitmapCtrl(owner, dataMgr, dialog, name), m_comment(std::move(comment)) {}

CBitmapCtrl_CorporationLogo::~CBitmapCtrl_CorporationLogo() {
  if (m_banner) DeleteObject(m_banner);
}

LRESULT CBitmapCtrl_CorporationLogo::InitDisplay(CMsgInfo* message) {
  // The base class goes first, because the layout below measures the logo window as it stands
  // afterwards.
  const LRESULT result = CBitmapCtrl::InitDisplay(message);
  const uint32_t number = GetBitmapNumber();
  if (HBITMAP banner = LoadBitmap(FindBitmapModule(number), number)) {
    if (m_banner) DeleteObject(m_banner);
    // The control only displays the bitmap; this object owns it and deletes it when it is replaced
    // or on destruction.
    m_banner = banner;
    if (GetWindow()) SendMessageW(GetWindow(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner));
  }
  RECT client{};
  RECT logo{};
  RECT frame{};
  // If one of the three rectangles is not available the layout is left as it is, and the base
  // class's answer is still returned.
  if (!GetClientRect(m_dialog, &client) || !GetChildRect(GetWindow(), logo) ||
      !GetChildRect(GetDlgItem(m_dialog, kAboutFrameItem), frame)) {
    return result;
  }
  // How far the logo reaches beyond the client width, and its bottom beyond that of the frame.
  // With a logo edge at 500 and a client width of 460, dx is 40; a smaller logo gives a negative
  // value and shrinks the dialog. The larger edge is taken because left and right trade places in
  // a mirrored dialog.
  const int dx = std::max(logo.left, logo.right) - (client.right - client.left);
  const int dy = logo.bottom - frame.bottom;
  RECT window{};
  GetWindowRect(m_dialog, &window);
  // The outer window changes by the same amounts as the client area, since its borders stay the
  // same.
  SetWindowPos(m_dialog, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  // Not a real rectangle: top and bottom carry two separate vertical distances, 20 and 30 dialog
  // units, for MapDialogRect to turn into pixels.
  RECT units{0, 20, 0, 30};
  MapDialogRect(m_dialog, &units);
  int screen = 96;
  if (HDC dc = GetDC(nullptr)) {
    screen = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
  }
  if (screen <= 0) screen = 96;
  // Brought to 96 dpi, the scale GrowItemBy lays the items out in: 50 pixels at 120 dpi become 40.
  const int t = units.top * 96 / screen;
  const int b = units.bottom * 96 / screen;
  // Growing comes before moving, because GrowItemBy also rescales the item's position. The other
  // way round, the offset, already at 96 dpi, would be scaled a second time.
  GrowItemBy(kAboutModelItem, dx, dy + t);
  MoveItemBy(kAboutModelItem, 0, t);
  GrowItemBy(kAboutCommentItem, dx, dy + t);
  MoveItemBy(kAboutCommentItem, 0, t);
  GrowItemBy(kAboutLegalItem, dx, dy + b);
  MoveItemBy(kAboutLegalItem, 0, b);
  // The version text and the OK button keep their size and follow the lower right corner.
  MoveItemBy(kAboutVersionItem, dx, dy);
  MoveItemBy(IDOK, dx, dy);
  return result;
}

bool CBitmapCtrl_CorporationLogo::OnPaint() {
  const HWND window = GetWindow();
  if (!window) return true;
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window, &paint);
  if (dc) {
    DrawBitmap(dc);
    RECT text{};
    RECT legal{};
    if (GetChildRect(GetDlgItem(m_dialog, kAboutCommentItem), text)) {
      // The comment ends at least one pixel above the legal text: with that starting at 200, its
      // bottom is at most 199.
      if (GetChildRect(GetDlgItem(m_dialog, kAboutLegalItem), legal) && text.bottom > legal.top - 1) {
        text.bottom = legal.top - 1;
      }
      SetTextColor(dc, GetLogoTextColor(m_dataMgr));
      // Borrowed from the comment item, so the text drawn here matches that control. The font is
      // not owned and must not be deleted.
      const auto font =
          reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(m_dialog, kAboutCommentItem), WM_GETFONT, 0, 0));
      HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
      SetBkMode(dc, TRANSPARENT);
      // Wraps at words, leaves out a last line that would show only in part, and marks text that
      // does not fit with an ellipsis.
      DrawTextW(dc, m_comment.c_str(), -1, &text, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
      // The borrowed font is taken out again before EndPaint gives the device context back.
      if (old) SelectObject(dc, old);
    }
  }
  EndPaint(window, &paint);
  return true;
}

// Gives the rectangle in the parent's client coordinates, or in screen coordinates if there is no
// parent. A null window gives false, so callers pass the result of GetDlgItem straight in.
bool CBitmapCtrl_CorporationLogo::GetChildRect(HWND window, RECT& rect) {
  if (!window || !GetWindowRect(window, &rect)) return false;
  const HWND parent = GetParent(window);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  if (parent) {
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
  }
  rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return true;
}

// Reads the item's current position each time, so successive moves add up. The size is left alone.
bool CBitmapCtrl_CorporationLogo::MoveItemBy(int item, int dx, int dy) {
  const HWND window = GetDlgItem(m_dialog, item);
  RECT rect{};
  if (!GetChildRect(window, rect)) return false;
  OffsetRect(&rect, dx, dy);
  SetWindowPos(window, nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  return true;
}

bool CBitmapCtrl_CorporationLogo::GrowItemBy(int item, int dw, int dh) {
  const HWND window = GetDlgItem(m_dialog, item);
  RECT rect{};
  if (!GetChildRect(window, rect)) return false;
  int xResolution = 96;
  int yResolution = 96;
  if (HDC dc = GetDC(m_dialog)) {
    xResolution = GetDeviceCaps(dc, LOGPIXELSX);
    yResolution = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(m_dialog, dc);
  }
  // Guards the divisions below against a resolution of 0.
  if (xResolution <= 0) xResolution = 96;
  if (yResolution <= 0) yResolution = 96;
  // Position and size are brought to 96 dpi before the growth is added: at 144 dpi a width of 300
  // becomes 200 + dw. At 96 dpi only the growth changes the item.
  const int left = rect.left * 96 / xResolution;
  const int top = rect.top * 96 / yResolution;
  const int width = (rect.right - rect.left) * 96 / xResolution;
  const int height = (rect.bottom - rect.top) * 96 / yResolution;
  SetWindowPos(window, nullptr, left, top, width + dw, height + dh, SWP_NOZORDER | SWP_NOREDRAW);
  return true;
}

void CBitmapCtrl_CorporationLogo::DrawBitmap(HDC dc) {
  const HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  const uint32_t number = GetBitmapNumber();
  const HBITMAP bitmap = LoadBitmap(FindBitmapModule(number), number);
  if (bitmap) {
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    // Copied pixel for pixel from the top left corner, with no scaling to the window.
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context before it is deleted, since GDI does not delete
    // one that is still selected.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
}

}  // namespace sheetui
