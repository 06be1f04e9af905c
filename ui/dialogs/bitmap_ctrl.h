// The picture controls: a feature's picture drawn into a static picture
// window of the page.
//
//   CBitmapCtrl          *Bitmap: the picture of the selected option (or of
//                        the feature), from the "*Bitmap:" key: its second
//                        value is the bitmap number, its first the resource
//                        modules it is looked for in (the "Layout" modules
//                        when it is not there). A mixed picture
//                        ("*ImageMixed:" "True") is several option pictures
//                        laid over each other at their "*XOffset:" and
//                        "*YOffset:".
//   CClickBitmap         *ClickBitmap: takes clicks (one at a time: its
//                        window class loses CS_DBLCLKS) and shows the hand
//                        cursor while enabled and visible
//   CSelectOptionBitmap  a click selects the next selectable option
//   CActionBitmap        a click opens the dialog of the feature's
//                        "*Action:" OpenDialog
//
// Magenta (255, 0, 255) is transparent: the pixels behind the control,
// copied at the first drawing, show there. Everything is composed in a
// memory image first and reaches the window in one copy. Single pictures
// are stretched by the screen's resolution (LOGPIXELSX and LOGPIXELSY over
// 96), and the control window grows to the drawn size.
//
// Pictures of other pages (previews of finishing, N-up, watermarks and
// paper) derive from these classes and fill the image list themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/control_window_proc.h"
#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

// One picture of the image list: its bitmap number and where it goes.
struct ImageRecord {
  uint32_t number = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t flag = 1;
};

// A picture loaded for drawing: the picture with its magenta turned white,
// and the mask (black where it was magenta, white elsewhere), each in a
// memory context of its own.
struct LoadedPicture {
  HDC pictureDc = nullptr;
  HBITMAP picture = nullptr;
  HDC maskDc = nullptr;
  HBITMAP mask = nullptr;
  int width = 0;
  int height = 0;
};

class CBitmapCtrl : public CCtrlBase, public IControlWindow {
 public:
  // Title suffix string 3; the scales are the screen's resolution over 96.
  CBitmapCtrl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // Gives the window its procedure back and frees the background copy.
  ~CBitmapCtrl() override;

  // PrepareDisplay, then Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // CollectChanges, SyncFromModel, Subclass, UpdateState; when NeedsRedraw,
  // Invalidate's answer, else 0. 0 without a display information.
  LRESULT Refresh(CMsgInfo* message) override;

  // Moves and sizes the control window to `rect` (dialog client
  // coordinates) without repainting.
  virtual void MoveToRect(const RECT& rect);
  // WM_PAINT: OnPaint (0); everything else: CallPrevious.
  LRESULT WindowProc(CMsgInfo& message) override;
  // Clears the list and draws: a mixed picture's options, or the single
  // picture, after which the window grows to GetImageRect (and, when it
  // grew, is invalidated to be painted again at its new size, the first
  // drawing having been clipped to the old one). UpdateState. True.
  virtual bool OnPaint();
  // The control window's rectangle in dialog client coordinates; for a
  // single picture at least the drawn width and height.
  virtual void GetImageRect(RECT& rect);
  // Makes the dialog repaint GetImageRect (the control's window with it).
  virtual bool Invalidate();
  // True when a change flag is set or the model's value was synced.
  virtual bool NeedsRedraw(uint32_t flags, bool synced);
  // Loads bitmap `number` of `module` and makes its mask: false when it
  // cannot be loaded or a step fails (what was made is left in `out` for
  // FreeImage).
  virtual bool LoadTransparentImage(HMODULE module, uint32_t number, LoadedPicture& out);
  // Deletes the two contexts and the two bitmaps.
  virtual void FreeImage(LoadedPicture& picture);
  // Once: the window's procedure becomes ControlWindowProc, the old one is
  // kept, the control goes into the window's user data.
  virtual void Subclass();
  // The previous procedure's answer; E_FAIL (sign-extended) without one.
  virtual LRESULT CallPrevious(CMsgInfo& message);
  // BeginPaint, DrawImages, EndPaint.
  virtual void Paint(const std::vector<ImageRecord>& images);
  // Appends a record and paints the list.
  virtual void AddImage(uint32_t number, int32_t x, int32_t y);
  // Composes the list over the background in a memory image and copies it
  // to `dc`.
  virtual void DrawImages(HDC dc, const std::vector<ImageRecord>& images);
  // The bitmap `number` of `module` at its own size; null when there is none.
  virtual HBITMAP LoadBitmap(HMODULE module, uint32_t number);
  // Nothing: a hook for the pictures of other pages.
  virtual void PrepareDisplay();
  // The second value of the "*Bitmap:" key (the selected option's when the
  // display information has options, else the feature's) when it has
  // exactly two values; otherwise 0.
  virtual uint32_t GetBitmapNumber();
  // One record per option in state 7, in option order, at its offsets;
  // then Paint. True.
  virtual bool LoadMixedImages();
  // Copies the background (taken from the window's pixels when there is
  // none large enough yet) into `memory`, `width` x `height`. False for a
  // size of 0 or when the window gives no device context.
  virtual bool PrepareBackground(HDC memory, int width, int height);
  // The module that holds bitmap `number`: of the key's module list, else
  // of the "Layout" modules; null when none does.
  virtual HMODULE FindBitmapModule(uint32_t number);
  virtual void ClearImages();
  // The feature's "*ImageMixed:" is "True".
  virtual bool IsImageMixed();
  // Mixed: the client size, true. Single: the picture's own size
  // (unchanged when it cannot be loaded), false.
  virtual bool GetDrawSize(int& width, int& height);
  // value x the screen's resolution over 96, rounded half up.
  virtual int ScaleX(int value);
  virtual int ScaleY(int value);
  // The own size of the picture of GetBitmapNumber as right and bottom;
  // false when it cannot be loaded.
  virtual bool GetImageSize(RECT& rect);
  // Copies `source` (sourceWidth x sourceHeight) to `dc` as width x
  // height: plainly for a mixed picture, stretched for a single one.
  virtual void Blit(HDC dc, int width, int height, HDC source, int sourceWidth, int sourceHeight);

  const std::vector<ImageRecord>& GetImages() const { return m_images; }
  int GetDrawnWidth() const { return m_drawnWidth; }
  int GetDrawnHeight() const { return m_drawnHeight; }
  // The background copy's size (0 x 0 before the first drawing).
  SIZE GetBackgroundSize() const { return m_backgroundSize; }
  bool IsSubclassed() const { return m_previous != nullptr; }

 protected:
  void Unsubclass();
  // Frees the background copy.
  void FreeBackground();
  // Takes the window's pixels as the background, `width` x `height`.
  bool CaptureBackground(int width, int height);

  std::vector<ImageRecord> m_images;
  double m_scaleX = 1.0;
  double m_scaleY = 1.0;
  HDC m_backgroundDc = nullptr;
  HBITMAP m_backgroundBitmap = nullptr;
  HGDIOBJ m_backgroundOld = nullptr;
  SIZE m_backgroundSize{0, 0};
  WNDPROC m_previous = nullptr;
  int m_drawnWidth = 0;
  int m_drawnHeight = 0;
};

class CClickBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  // Takes CS_DBLCLKS from the window's class, then Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // WM_SETCURSOR: SetHandCursor, 1; WM_LBUTTONDOWN: 1 when OnClick takes
  // it; everything else as a picture.
  LRESULT WindowProc(CMsgInfo& message) override;
  // The hand cursor while the window is enabled and visible. 1.
  virtual LRESULT SetHandCursor();
  // 1: the click is taken (the window's WM_LBUTTONDOWN).
  LRESULT OnClick(CMsgInfo& message) override;
};

class CSelectOptionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
  // Clears the clicked flag, then repaints.
  bool Invalidate() override;
  // Also true after a click that changed the option.
  bool NeedsRedraw(uint32_t flags, bool synced) override;
  // Selects the next selectable option (with the constraint messages over
  // the dialog); when that changed it, marks the click and posts a refresh.
  // 1.
  LRESULT OnClick(CMsgInfo& message) override;

 private:
  bool m_clicked = false;
};

class CActionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
  // "*Action:" OpenDialog opens the dialog it names; after any readable
  // action a refresh is posted. True.
  LRESULT OnClick(CMsgInfo& message) override;
};

// The control of a *ClickBitmap: item: an action picture when its
// feature's "*Action:" has two values, an option picture when the feature
// has options, a plain click picture otherwise.
std::unique_ptr<CCtrlBase> CreateClickBitmap(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name);

}  // namespace sheetui
