/*
 * Chooses bitmap numbers from the current colour settings, recolours 256-colour bitmaps and draws
 * the rows of an icon list. The settings are read afresh through the data manager on each call, so
 * nothing here caches an option. For the image type, the option names become bits, the bits are
 * combined into a key, and the key looks up a bitmap in a table that must be filled first. For the
 * image settings, a resource is parsed, its colour table is changed range by range, and the result
 * is converted through GDI into a bitmap the caller owns. Failed option reads count as an empty
 * name or as 0.
 */
#include "ui/controls/image_preview_controls.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "compat/icon.h"
#include "framework/platform/data_mgr.h"
#include "ui/dialogs/dsp_info.h"

namespace sheetui {

namespace {

// A group of the image-type picture table: its base key, then the bitmaps
// for quality values 0 to 4 under PostScript and under the other page
// languages. A group of one key holds one bitmap (count 1).
struct ImageTypeGroup {
  int32_t key;
  int count;
  std::array<uint32_t, 5> postScript;
  // FillPictureTable reads only the first `count` places, so the zeros that fill out a group of
  // one are never used.
  std::array<uint32_t, 5> others;
};

// The base keys are sums of the bits in kOptionBits: Photo is 128 + 8 = 136, expert Saturation is
// 192 + 8 = 200, ICMAdjustment is 256 + 128 = 384. A change to either table must keep the two in
// step. Eleven groups of five and three of one give 58 keys.
constexpr ImageTypeGroup kImageTypeGroups[] = {
    {0, 5, {59029, 59029, 59030, 59031, 59031}, {59029, 59029, 59030, 59031, 59031}},    // monochrome
    {128, 5, {59026, 59026, 59027, 59028, 59028}, {59063, 59063, 59065, 59064, 59064}},  // Standard
    {136, 5, {59032, 59032, 59033, 59034, 59034}, {59066, 59066, 59068, 59067, 59067}},  // Photo
    {144, 5, {59035, 59035, 59036, 59037, 59037}, {59072, 59072, 59074, 59073, 59073}},  // Presentation
    {152, 5, {59038, 59038, 59039, 59040, 59040}, {59078, 59078, 59080, 59079, 59079}},  // Web
    {160, 5, {59041, 59041, 59042, 59043, 59043}, {59075, 59075, 59077, 59076, 59076}},  // CAD
    {168, 5, {59044, 59044, 59045, 59046, 59046}, {59069, 59069, 59071, 59070, 59070}},  // POP
    {192, 5, {59038, 59038, 59039, 59040, 59040}, {59078, 59078, 59080, 59079, 59079}},  // expert, Perceptual
    {200, 5, {59047, 59047, 59048, 59049, 59049}, {59047, 59047, 59048, 59049, 59049}},  // expert, Saturation
    {208, 5, {59032, 59032, 59033, 59034, 59034}, {59066, 59066, 59068, 59067, 59067}},  // expert, Relative
    {216, 5, {59050, 59050, 59051, 59052, 59052}, {59050, 59050, 59051, 59052, 59052}},  // expert, Absolute
    {384, 1, {59054}, {59054}},  // ICMAdjustment
    {640, 1, {59053}, {59053}},  // CMSAdjustment
    {896, 1, {59055}, {59055}},  // ComplementaryColorConversion
};

// One table for every feature: "Standard" is 0 for image type and quality.
constexpr std::pair<const char*, int32_t> kOptionBits[] = {
    {"Gray", 0},          {"Auto", 128},                                        // OutputColor
    {"Standard", 0},      {"Photo", 8},           {"Presentation", 16},         // ImageType
    {"Web", 24},          {"CAD", 32},            {"POP", 40},
    {"HighSpeed", 1},     {"HighResolution", 2},  {"HighQuality", 3},           // ImageQuality
    {"HalfSpeed", 4},
    {"General", 0},       {"Expert", 64},                                       // GraphicsMode
    {"Perceptual", 0},    {"Saturation", 8},      {"RelativeColorimetric", 16}, // RGBColorCorrection
    {"AbsoluteColorimetric", 24},
    {"Recommended", 0},   {"ICMAdjustment", 256}, {"CMSAdjustment", 512},       // ImageAdjustmentMode
    {"ComplementaryColorConversion", 768},
};

// A failed read yields an empty name, whatever the call may have left in `option`, so callers
// compare names without handling errors.
std::string CurrentOf(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  if (FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

// MulDiv rounds to the nearest whole number: 57 at 144 dots per inch is 85.5, giving 86. A
// resolution of 0 or less counts as 96, which leaves the value as it is.
int ScaleBy(int dpi, int value) { return MulDiv(value, dpi > 0 ? dpi : 96, 96); }

}  // namespace

// The last three ranges join without gap or overlap to cover entries 2 to 127, the same span as
// the first. Entries 0, 1 and those from 128 belong to no range and keep their colours.
const ImageSettingsElement kImageSettingsElements[4] = {
    {"LightnessAll", "ContrastAll", "SaturationAll", 2, 127},
    {"LightnessImage", "ContrastImage", "SaturationImage", 2, 97},
    {"LightnessText", "ContrastText", "SaturationText", 98, 113},
    {"LightnessGraph", "ContrastGraph", "SaturationGraph", 114, 127},
};

// ---------------------------------------------------------------- image type

CBitmapCtrl_ImageTypePreview::~CBitmapCtrl_ImageTypePreview() {
  m_pictures.clear();
  m_optionBits.clear();
}

// The page language is read once, here, while ComposeKey reads it anew each time. The settings
// must therefore be in place before this call; calling it again overwrites the entries for the
// language then current.
void CBitmapCtrl_ImageTypePreview::FillPictureTable() {
  const bool postScript = CurrentOf(m_dataMgr, "PDLKind") == "PS";
  for (const ImageTypeGroup& group : kImageTypeGroups) {
    for (int quality = 0; quality < group.count; ++quality) {
      m_pictures[group.key + quality] = postScript ? group.postScript[quality] : group.others[quality];
    }
  }
}

void CBitmapCtrl_ImageTypePreview::FillOptionBits() {
  // emplace keeps an entry that already exists. Bits adds unknown names with 0, so this has to run
  // before the first lookup, or such a name would stay at 0.
  for (const auto& [name, bits] : kOptionBits) m_optionBits.emplace(name, bits);
}

bool CBitmapCtrl_ImageTypePreview::NeedsRedraw(uint32_t, bool) { return true; }

int32_t CBitmapCtrl_ImageTypePreview::Bits(const std::string& feature) {
  return m_optionBits[CurrentOf(m_dataMgr, feature)];
}

// The parts occupy separate bits, so OR acts as addition: quality 0 to 4 in the lowest three, type
// or correction in steps of 8 up to 40, then 64, 128 and the adjustments from 256. PostScript,
// expert, Saturation and HighQuality give 3 | 8 | 192 = 203.
int32_t CBitmapCtrl_ImageTypePreview::ComposeKey() {
  const std::string language = CurrentOf(m_dataMgr, "PDLKind");
  if (language == "PS") {
    int32_t key = Bits("ImageQuality");
    if (Bits("OutputColor") != 0) {
      if (Bits("GraphicsMode") == 0) {
        key = key | Bits("ImageType") | kImageTypeColorBit;
      } else {
        key = key | Bits("RGBColorCorrection") | kImageTypeExpertBits;
      }
    }
    return key;
  }
  if (language == "QWL" || language == "PCL" || language == "TRNL") {
    int32_t key = Bits("ImageQuality");
    if (Bits("OutputColor") != 0) {
      const int32_t adjustment = Bits("ImageAdjustmentMode");
      // An adjustment replaces the quality bits instead of joining them, because its group has a
      // single key: CMSAdjustment is 512 | 128 = 640, and 640 | 3 would find no picture.
      key = adjustment != 0 ? adjustment | kImageTypeColorBit : key | Bits("ImageType") | kImageTypeColorBit;
    }
    return key;
  }
  return -1;
}

uint32_t CBitmapCtrl_ImageTypePreview::GetBitmapNumber() {
  const int32_t key = ComposeKey();
  // The negative key is caught first, since operator[] would otherwise add it to the table.
  return key < 0 ? 0 : m_pictures[key];
}

// ---------------------------------------------------------------- image settings

CBitmapCtrl_ImageSettingsPreview::~CBitmapCtrl_ImageSettingsPreview() = default;

bool CBitmapCtrl_ImageSettingsPreview::NeedsRedraw(uint32_t, bool) { return true; }

bool CBitmapCtrl_ImageSettingsPreview::IsMonochrome() {
  return CurrentOf(m_dataMgr, "ColorSwitch") == "Mono" || CurrentOf(m_dataMgr, "OutputColor") == "Gray";
}

// The parts have disjoint ranges, so the order of the calls does not matter. In monochrome the
// saturation is not read and stays 0, but the range is still passed on, as it must turn grey even
// when the other settings are 0.
void CBitmapCtrl_ImageSettingsPreview::AdjustColorTable(RGBQUAD* colors) {
  const bool mono = IsMonochrome();
  const auto apply = [&](const ImageSettingsElement& element) {
    int32_t lightness = 0, contrast = 0, saturation = 0;
    if (FAILED(m_dataMgr->GetCurrentOptionInt(element.lightness, lightness))) lightness = 0;
    if (FAILED(m_dataMgr->GetCurrentOptionInt(element.contrast, contrast))) contrast = 0;
    if (!mono && FAILED(m_dataMgr->GetCurrentOptionInt(element.saturation, saturation))) saturation = 0;
    AdjustPaletteRange(colors, element.first, element.last, lightness, contrast, saturation, mono);
  };
  if (CurrentOf(m_dataMgr, "ElementSettingsMode") == "All") {
    apply(kImageSettingsElements[0]);
  } else {
    for (size_t i = 1; i < 4; ++i) apply(kImageSettingsElements[i]);
  }
}

// The adjustment is made in `picture.colors` itself, so a second call with the same picture would
// adjust it twice.
HBITMAP CBitmapCtrl_ImageSettingsPreview::MakeAdjustedBitmap(PalettePicture& picture) {
  AdjustColorTable(picture.colors.data());
  // The palette of the table: one entry per colour.
  struct {
    LOGPALETTE head;
    // LOGPALETTE declares one entry; these 255 make up the 256 announced in palNumEntries.
    PALETTEENTRY more[255];
  } palette{};
  palette.head.palVersion = 0x300;
  palette.head.palNumEntries = 256;
  PALETTEENTRY* entries = palette.head.palPalEntry;
  for (size_t i = 0; i < 256; ++i) {
    const RGBQUAD& c = picture.colors[i];
    // RGBQUAD stores blue first and PALETTEENTRY red first, so the components are copied by name,
    // not as a block.
    entries[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
  }
  const HPALETTE made = CreatePalette(&palette.head);
  if (!made) return nullptr;
  HBITMAP bitmap = nullptr;
  const HDC window = GetDC(m_window);
  const HDC memory = window ? CreateCompatibleDC(window) : nullptr;
  if (memory) {
    // Compatible with the window's context, not the memory one: a new memory context holds a
    // monochrome bitmap, and a bitmap made to match it would lose the colours.
    bitmap = CreateCompatibleBitmap(window, picture.header.biWidth, picture.height);
    const HPALETTE old = SelectPalette(memory, made, FALSE);
    RealizePalette(memory);
    // SetDIBits returns the number of rows it copied. Fewer than the full height counts as
    // failure, and the partial bitmap is deleted.
    if (bitmap && SetDIBits(memory, bitmap, 0, static_cast<UINT>(picture.height), picture.rows, picture.Info(),
                            DIB_RGB_COLORS) != picture.height) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
    // The old palette goes back before the context is deleted, so that `made` is no longer
    // selected when DeleteObject reaches it.
    if (old) SelectPalette(memory, old, FALSE);
    DeleteDC(memory);
  }
  if (window) ReleaseDC(m_window, window);
  DeleteObject(made);
  return bitmap;
}

HBITMAP CBitmapCtrl_ImageSettingsPreview::LoadBitmap(HMODULE module, uint32_t number) {
  // MAKEINTRESOURCEW carries 16 bits, so a larger number would be cut down to a different one:
  // 0x10000 would become 0.
  if (!module || number == 0 || number > 0xFFFF) return nullptr;
  const LPCWSTR name = MAKEINTRESOURCEW(static_cast<WORD>(number));
  const HRSRC found = FindResourceW(module, name, RT_BITMAP);
  const HGLOBAL data = found ? LoadResource(module, found) : nullptr;
  // The locked bytes belong to the module and need no release. The picture's rows point into them,
  // so the module must stay loaded until the bitmap is made.
  const auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
  if (!bytes) return nullptr;
  auto picture = std::unique_ptr<PalettePicture>(new (std::nothrow) PalettePicture);
  if (!picture) return nullptr;
  switch (ReadPalettePicture(bytes, SizeofResource(module, found), *picture)) {
    case PictureKind::kPalette: return MakeAdjustedBitmap(*picture);
    case PictureKind::kOther: return LoadBitmapW(module, name);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- scales

int CBitmapCtrl_Lightness::ScaleX(int) {
  RECT client{};
  if (!m_window || !GetClientRect(m_window, &client)) return 0;
  return client.right - client.left;
}

// ---------------------------------------------------------------- image-type list

UINT CListBox_ImageType::IconOf(const DRAWITEMSTRUCT* row) {
  // Without options, or without a second value in the attribute, the default icon is used.
  CDspInfo* info = GetDspInfo();
  if (!info || info->GetOptionCount() == 0) return kImageTypeDefaultIcon;
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetOptionAttribute(GetFeatureName(), info->GetOptionName(OptionOfRow(row)), "*Icon:",
                                           values)) ||
      values.size() < 2) {
    return kImageTypeDefaultIcon;
  }
  const int32_t number = ParseDecimal(values[1]);
  // A number that is present but outside 1 to 65535 gives 0, for which DrawStateIcon draws
  // nothing, instead of the default icon.
  return number > 0 && number <= 0xFFFF ? static_cast<UINT>(number) : 0;
}

void CListBox_ImageType::DrawStateIcon(DRAWITEMSTRUCT* item) {
  const UINT number = IconOf(item);
  if (number == 0) return;
  std::u16string dlls;
  if (!m_dataMgr->GetResourceDllName("Layout", dlls)) return;
  const HMODULE module = m_dataMgr->LoadResourceModule(dlls, number, RT_GROUP_ICON, 0);
  if (!module) return;
  const int cx = ScaleBy(GetDeviceCaps(item->hDC, LOGPIXELSX), 36);
  const int cy = ScaleBy(GetDeviceCaps(item->hDC, LOGPIXELSY), 36);
  const auto icon = static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(number)), IMAGE_ICON, cx, cy, 0));
  if (!icon) return;
  DrawIconEx(item->hDC, ScaleBy(GetDeviceCaps(item->hDC, LOGPIXELSX), 18), item->rcItem.top, icon, cx, cy, 0,
             nullptr, DI_NORMAL);
  // LoadImageW was called without LR_SHARED, so the icon is this method's to destroy.
  DestroyIcon(icon);
}

void CListBox_ImageType::DrawItemText(DRAWITEMSTRUCT* item) {
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const std::u16string text = BuildTitleText(GetDspInfo()->GetOptionText(OptionOfRow(item)));
  RECT rect = item->rcItem;
  // The icon ends at 18 + 36 = 54, which leaves 3 units before the text.
  rect.left = ScaleBy(GetDeviceCaps(item->hDC, LOGPIXELSX), 57);
  DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER);
  // SetBkMode returns 0 on failure, in which case there is no earlier mode to restore.
  if (oldMode != 0) SetBkMode(item->hDC, oldMode);
}

void CListBox_ImageType::SetupItemHeights(HDC dc) {
  if (!m_window) return;
  const int height = ScaleBy(GetDeviceCaps(dc, LOGPIXELSY), 38);
  SendMessageW(m_window, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  // In a list of fixed-height rows, index 0 sets the height of all rows.
  SendMessageW(m_window, LB_SETITEMHEIGHT, 0, height);
}

}  // namespace sheetui
