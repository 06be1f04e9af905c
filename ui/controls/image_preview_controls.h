// The pictures of the colour and image-settings pages that follow the
// colour settings, and the image-type list.
//
//   CBitmapCtrl_ImageTypePreview    the colour tabs' preview of the image
//                                   type: a bitmap number from the output
//                                   colour, image type, quality and, by
//                                   page language, the graphics mode and
//                                   RGB correction (PostScript) or the
//                                   image adjustment (the others)
//   CBitmapCtrl_ImageSettingsPreview the image-settings preview: its
//                                   256-colour bitmap with the palette
//                                   moved by the lightness, contrast and
//                                   saturation of each part (image, text,
//                                   graphics; all three at once while
//                                   "ElementSettingsMode" is "All") and
//                                   turned grey for monochrome output
//   CBitmapCtrl_Lightness           the lightness, contrast and saturation
//                                   scales: always stretched across the
//                                   control
//   CListBox_ImageType              the image-type list: each option's icon
//                                   (its "*Icon:" number, else 22142) and
//                                   its text, in rows 38 pixels high at 96
//                                   dots per inch
//
// The previews repaint on every refresh and change no setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ui/controls/image_palette.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/list_box.h"

namespace sheetui {

// The option bits of the image-type keys.
inline constexpr int32_t kImageTypeColorBit = 128;
inline constexpr int32_t kImageTypeExpertBits = 192;

class CBitmapCtrl_ImageTypePreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  // Both tables emptied, then the picture control's teardown.
  ~CBitmapCtrl_ImageTypePreview() override;

  // The 58 keys and their bitmaps, for the page language "PDLKind" names
  // now (PostScript's "PS", else the others'). Called once by the factory
  // right after construction, before FillOptionBits.
  void FillPictureTable();
  // The option names' bits.
  void FillOptionBits();

  bool NeedsRedraw(uint32_t flags, bool synced) override;
  // The bitmap of ComposeKey's key; 0 for an unknown page language or a
  // key the table lacks (which it then holds with 0).
  uint32_t GetBitmapNumber() override;
  // The key of the current settings; -1 for an unknown page language.
  int32_t ComposeKey();
  // The bits of `feature`'s current option name (0 for a name the table
  // lacks, which it then holds with 0).
  int32_t Bits(const std::string& feature);

  const std::map<int32_t, uint32_t>& GetPictureTable() const { return m_pictures; }
  const std::map<std::string, int32_t>& GetOptionBits() const { return m_optionBits; }

 private:
  std::map<int32_t, uint32_t> m_pictures;
  std::map<std::string, int32_t> m_optionBits;
};

// One part of the image-settings preview: its three settings and the
// palette entries it colours (inclusive).
struct ImageSettingsElement {
  const char* lightness;
  const char* contrast;
  const char* saturation;
  size_t first;
  size_t last;
};
// 0 all, 1 image, 2 text, 3 graphics.
extern const ImageSettingsElement kImageSettingsElements[4];

class CBitmapCtrl_ImageSettingsPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_ImageSettingsPreview() override;

  bool NeedsRedraw(uint32_t flags, bool synced) override;
  // Bitmap `number` of `module`: a 256-colour picture with its palette
  // adjusted (AdjustColorTable) into a bitmap compatible with the control
  // window; any other picture as it stands. Null when it cannot be found,
  // read or made.
  HBITMAP LoadBitmap(HMODULE module, uint32_t number) override;
  // The current settings applied to a 256-entry colour table.
  void AdjustColorTable(RGBQUAD* colors);
  // "ColorSwitch" is "Mono" or "OutputColor" is "Gray".
  bool IsMonochrome();
  // The picture `picture` of AdjustColorTable's palette, as LoadBitmap
  // makes it; null when it cannot be made.
  HBITMAP MakeAdjustedBitmap(PalettePicture& picture);
};

class CBitmapCtrl_Lightness : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  // The width of the control's client area, whatever width is asked for.
  int ScaleX(int value) override;
};

class CListBox_ImageType : public CListBox {
 public:
  using CListBox::CListBox;
  // The option's icon, 36 x 36 at x 18 and the row's top (scaled from 96
  // dots per inch), from the "Layout" resource modules.
  void DrawStateIcon(DRAWITEMSTRUCT* item) override;
  // The option's text from x 57 (scaled) to the row's right, one line,
  // centred, on a transparent background.
  void DrawItemText(DRAWITEMSTRUCT* item) override;
  // Rows and selection 38 high, scaled by LOGPIXELSY.
  void SetupItemHeights(HDC dc) override;
  // The icon number of the option in `row`'s list position.
  UINT IconOf(const DRAWITEMSTRUCT* row);
};

inline constexpr UINT kImageTypeDefaultIcon = 22142;

}  // namespace sheetui
