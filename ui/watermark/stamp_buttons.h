// The chooser buttons of the watermark editor. Each click runs its chooser
// over the current watermark settings and then posts the dialog's refresh,
// whatever the chooser did.
//
//   CButton_OpenStampColor    the colour dialog over "wmColor": it opens on
//                             the current colour, with that colour and 15
//                             whites as its custom colours (not kept from
//                             one click to the next); a chosen colour is
//                             written.
//   CButton_OpenStampFont     the font dialog over "wmLogfont", which keeps
//                             its sizes in points; the dialog works in
//                             pixels of the screen, so the font is turned
//                             into pixels before and back into points
//                             after it (the button owns the screen's
//                             resolution). The sizes offered are those of
//                             GetStampFontSizeRange; without a range no
//                             dialog opens. Every field the dialog answers
//                             is stored.
//   CButton_OpenSelectBitmap  the open dialog for the bitmap file
//                             ("wmBitmap"), started in the current
//                             directory; it also sets SkipNextPreviewClick,
//                             since the dialog closes over the preview.
#pragma once

#include <memory>
#include <string>

#include "compat/windows.h"
#include "ui/dialogs/button.h"

namespace Kppf {
class GDIInfo;
}  // namespace Kppf

namespace sheetui {

// The font sizes offered, in points: the first values of the "*MinValue:"
// and "*MaxValue:" of "wmLogfont" through the data manager of `button`.
// False when either is missing or not a number, or the minimum is not
// below the maximum.
bool GetStampFontSizeRange(CCtrlBase* button, int& minimum, int& maximum);

class CButton_OpenStampColor : public CButton {
 public:
  using CButton::CButton;
  // ChooseColour, then the refresh; 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  virtual void ChooseColour();
};

class CButton_OpenStampFont : public CButton {
 public:
  // Reads the screen's resolution.
  CButton_OpenStampFont(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                        const std::string& page);
  // The resolution goes first, then the button.
  ~CButton_OpenStampFont() override;

  // ChooseStampFont, then the refresh; 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  virtual void ChooseStampFont();
  // "wmLogfont" with its height and width turned from points into the
  // negated pixels of the screen; a zeroed font when it cannot be read.
  virtual void LoadLogFont(LOGFONTW& font);
  // `font` (pixels) with its height and width turned back into points,
  // written to "wmLogfont" whole.
  virtual void StoreLogFont(const LOGFONTW& font);

  const Kppf::GDIInfo* GetGDIInfo() const { return m_screen.get(); }

 private:
  std::unique_ptr<Kppf::GDIInfo> m_screen;
};

class CButton_OpenSelectBitmap : public CButton {
 public:
  using CButton::CButton;
  // SelectBitmapFile, SkipNextPreviewClick set, then the refresh; 1.
  LRESULT OnCommand(CMsgInfo& message) override;
  // The open dialog with the bitmap filter (strings 41137 and 41138),
  // started in the current directory (string 41140 when that cannot be
  // read); a chosen file is written to "wmBitmap" as its folder and name.
  virtual void SelectBitmapFile();
};

}  // namespace sheetui
