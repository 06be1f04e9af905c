/*
 * Runs the colour, font and bitmap choosers of the watermark editor and carries their results into
 * the current settings. A click enters through OnCommand, which calls the button's chooser and
 * then posts the refresh. The chooser works through the data manager, does nothing without one,
 * and writes only when its dialog was accepted. Font sizes cross between points and pixels in
 * LoadLogFont and StoreLogFont, which must use the same resolution to undo each other.
 */
#include "ui/watermark/stamp_buttons.h"

#include <cstdlib>
#include <vector>

#include "compat/commdlg.h"
#include "compat/fileapi.h"
#include "compat/gdi.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/comm_file_dlg.h"
#include "ui/dialogs/msg_info.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/watermark_preview.h"

namespace sheetui {
namespace {

constexpr char kColour[] = "wmColor";
constexpr char kFont[] = "wmLogfont";
constexpr char kBitmap[] = "wmBitmap";

constexpr UINT kBitmapFilterDescription = 41137;
constexpr UINT kBitmapFilterPattern = 41138;
constexpr UINT kBitmapStartFolder = 41140;

// The open dialog's flags: hide read-only, path and file must exist, no
// read-only return, no network button, long names.
constexpr DWORD kBitmapDialogFlags = 0x229804;
// CF_BOTH, CF_INITTOLOGFONTSTRUCT, CF_LIMITSIZE, CF_TTONLY: no effects, so
// the colour is neither shown nor changed.
constexpr DWORD kFontDialogFlags = 0x42043;

// Reads the attribute's first value as a decimal number and leaves `value` alone on false. The
// whole string has to be the number: "12" gives 12, while "12pt" stops at the p and fails.
bool FirstNumber(Kppf::IDataMgr* dataMgr, const char* attribute, int& value) {
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetFeatureAttribute(kFont, attribute, values)) || values.empty() || values[0].empty())
    return false;
  char* end = nullptr;
  const long number = std::strtol(values[0].c_str(), &end, 10);
  if (*end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

std::u16string StringResource(Kppf::IDataMgr* dataMgr, UINT id) {
  std::u16string dlls, text;
  dataMgr->GetResourceDllName("String", dlls);
  dataMgr->LoadStringFromDlls(dlls, id, text);
  return text;
}

}  // namespace

bool GetStampFontSizeRange(CCtrlBase* button, int& minimum, int& maximum) {
  Kppf::IDataMgr* dataMgr = button ? button->GetDataMgr() : nullptr;
  if (!dataMgr) return false;
  int high = 0, low = 0;
  // Both bounds go into locals first, so the caller's variables keep their values whenever the
  // answer is false.
  if (!FirstNumber(dataMgr, "*MaxValue:", high) || !FirstNumber(dataMgr, "*MinValue:", low)) return false;
  if (low >= high) return false;
  minimum = low;
  maximum = high;
  return true;
}

LRESULT CButton_OpenStampColor::OnCommand(CMsgInfo& message) {
  ChooseColour();
  message.PostRefresh();
  return 1;
}

void CButton_OpenStampColor::ChooseColour() {
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  int32_t colour = 0;
  dataMgr->GetCurrentOptionInt(kColour, colour);
  // ChooseColorW reads and may change 16 entries through lpCustColors, so the array must have that
  // size and be filled completely.
  COLORREF custom[16];
  custom[0] = static_cast<COLORREF>(colour);
  for (int i = 1; i < 16; ++i) custom[i] = 0xFFFFFF;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = GetDialogWindow();
  cc.rgbResult = static_cast<COLORREF>(colour);
  cc.lpCustColors = custom;
  // Without CC_RGBINIT the dialog would ignore rgbResult and not open on the current colour.
  cc.Flags = CC_RGBINIT;
  if (ChooseColorW(&cc) == 1) dataMgr->SetCurrentOptionInt(kColour, static_cast<int32_t>(cc.rgbResult));
}

CButton_OpenStampFont::CButton_OpenStampFont(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name, const std::string& page)
    : CButton(owner, dataMgr, dialog, name, page), m_screen(std::make_unique<Kppf::GDIInfo>()) {}

// Defined here because deleting through the unique_ptr needs the complete GDIInfo, which the
// header only declares.
CButton_OpenStampFont::~CButton_OpenStampFont() { m_screen.reset(); }

LRESULT CButton_OpenStampFont::OnCommand(CMsgInfo& message) {
  ChooseStampFont();
  message.PostRefresh();
  return 1;
}

void CButton_OpenStampFont::LoadLogFont(LOGFONTW& font) {
  font = LOGFONTW{};
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  DWORD size = sizeof(font);
  // `size` goes in as the room available and is compared afterwards: a stored value of another
  // length is no LOGFONTW, and whatever was copied of it is cleared again.
  if (dataMgr->GetStoredOption(kFont, reinterpret_cast<BYTE*>(&font), &size) != S_OK || size != sizeof(font)) {
    font = LOGFONTW{};
    return;
  }
  // Pixels are points times dots per inch over 72: 48 points at 96 dpi become -64. A negative
  // lfHeight asks GDI for the character height instead of the cell height.
  font.lfHeight = -MulDiv(font.lfHeight, m_screen->m_resolutionY, 72);
  font.lfWidth = -MulDiv(font.lfWidth, m_screen->m_resolutionX, 72);
}

void CButton_OpenStampFont::StoreLogFont(const LOGFONTW& font) {
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  LOGFONTW points = font;
  // The inverse of LoadLogFont: -64 pixels at 96 dpi become 48 points again. MulDiv rounds to the
  // nearest number, so 11 points go to -15 and still come back as 11.
  points.lfHeight = -MulDiv(points.lfHeight, 72, m_screen->m_resolutionY);
  points.lfWidth = -MulDiv(points.lfWidth, 72, m_screen->m_resolutionX);
  dataMgr->SetStoredOption(kFont, reinterpret_cast<const BYTE*>(&points), sizeof(points));
}

void CButton_OpenStampFont::ChooseStampFont() {
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  LOGFONTW font;
  LoadLogFont(font);
  int32_t colour = 0;
  dataMgr->GetCurrentOptionInt(kColour, colour);
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = GetDialogWindow();
  // The dialog works on this font in place: it opens on it, and after OK the same structure holds
  // the choice that is stored below.
  cf.lpLogFont = &font;
  cf.Flags = kFontDialogFlags;
  cf.rgbColors = static_cast<COLORREF>(colour);
  int minimum = 0, maximum = 0;
  // CF_LIMITSIZE makes the dialog use nSizeMin and nSizeMax, so it is not opened without valid
  // values for them.
  if (!GetStampFontSizeRange(this, minimum, maximum)) return;
  cf.nSizeMin = minimum;
  cf.nSizeMax = maximum;
  if (ChooseFontW(&cf)) StoreLogFont(font);
}

LRESULT CButton_OpenSelectBitmap::OnCommand(CMsgInfo& message) {
  SelectBitmapFile();
  SkipNextPreviewClick = true;
  message.PostRefresh();
  return 1;
}

void CButton_OpenSelectBitmap::SelectBitmapFile() {
  Kppf::IDataMgr* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  CCommOpenFileDlg dialog(GetDialogWindow(), dataMgr);
  dialog.AddFilter(StringResource(dataMgr, kBitmapFilterDescription), StringResource(dataMgr, kBitmapFilterPattern));
  WCHAR current[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  // GetCurrentDirectoryW answers 0 on failure and the size it needs when the buffer is too small,
  // so only a length from 1 to MAX_PATH - 1 means that `current` was filled.
  if (length > 0 && length < MAX_PATH) {
    dialog.SetStartFolder(std::u16string(current, length));
  } else {
    dialog.SetStartFolder(StringResource(dataMgr, kBitmapStartFolder));
  }
  dialog.SetOptions(kBitmapDialogFlags);
  std::u16string folder, file;
  // The two parts are joined as they are, so the stored path relies on `folder` ending with its
  // separator.
  if (dialog.Show(folder, file)) dataMgr->SetCurrentOptionW(kBitmap, folder + file);
}

}  // namespace sheetui
