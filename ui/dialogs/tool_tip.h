// CToolTip: one tooltip control ("tooltips_class32") of a page, a dialog or
// a control that shows tips for its own window. It creates the window and
// sends the TTM_ messages with a TOOLINFOW record; it owns no texts (a text
// given to a tool is copied by the tooltip, and a window tool made with
// AddWindow asks its parent for the text, TTN_GETDISPINFOW, each time the
// tip shows).
//
// The tooltip window belongs to its parent's window: it is destroyed with
// it, never by the wrapper.
#pragma once

#include <cstdint>

#include "compat/windows.h"

namespace sheetui {

class CToolTip {
 public:
  CToolTip() = default;
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;
  // Sends nothing and destroys nothing.
  virtual ~CToolTip();

  // Keeps `parent` as the window the tools belong to, chooses the record
  // size (the record's second version on Windows 2000, its full size on
  // every other system), initialises the common controls and creates the
  // tooltip window: topmost, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
  // owned by `parent`. A `maxTipWidth` other than 0 is sent as
  // TTM_SETMAXTIPWIDTH (0 keeps the single-line default). False when no
  // window could be made.
  virtual bool Create(HWND parent, int32_t maxTipWidth);
  // A tool for the rectangle `rect` (parent's client coordinates) named
  // `id`, with the text `text`: true when the tooltip took it.
  virtual bool AddTool(UINT_PTR id, const RECT& rect, LPCWSTR text);
  // A tool for the child window `window` with the text `text`: true when
  // the tooltip took it.
  virtual bool AddWindowTool(HWND window, LPCWSTR text);
  // A tool for `window` whose text the tooltip asks the parent for when the
  // tip shows (TTN_GETDISPINFOW with the tool's window as idFrom): true
  // when the tooltip took it.
  virtual bool AddWindow(HWND window);
  // Replaces the text of the window tool of `window`, then asks the shown
  // tip to update.
  virtual void SetToolText(HWND window, LPCWSTR text);
  // Replaces the text of the rectangle tool `id`.
  virtual void SetRectToolText(UINT_PTR id, LPCWSTR text);
  // Moves the rectangle tool `id` to `rect`.
  virtual void SetToolRect(UINT_PTR id, const RECT& rect);

  // The tooltip window; null before Create and when it failed.
  HWND GetToolTipWindow() const { return m_toolTip; }

 private:
  // A zeroed record of the chosen size for the tool `id` of the parent.
  TOOLINFOW Record(UINT flags, UINT_PTR id) const;
  LRESULT Send(UINT message, WPARAM wParam, TOOLINFOW& record) const;

  HWND m_parent = nullptr;
  UINT m_recordSize = 0;
  HWND m_toolTip = nullptr;
};

}  // namespace sheetui
