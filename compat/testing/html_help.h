// How tests see HTML Help (compat/htmlhelp.h): each System keeps a help
// desk (System::htmlHelp()) that records every HtmlHelpW call and holds the
// viewer window while one is open.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "compat/htmlhelp.h"

namespace compat {

// One HtmlHelpW call.
struct HtmlHelpCall {
  HWND caller = nullptr;
  std::u16string file;  // "" for null
  UINT command = 0;
  DWORD_PTR data = 0;
  // HH_GET_WIN_HANDLE's window type, or a topic given in `data` with
  // HH_DISPLAY_TOPIC; "" otherwise.
  std::u16string dataText;
  HWND result = nullptr;
};

class KP_API HtmlHelpDesk {
 public:
  std::vector<HtmlHelpCall> Calls() const;
  void ClearCalls();
  // Whether HTML Help is there at all (true unless set).
  bool available() const;
  void setAvailable(bool available);
  // The viewer window while it is open, else null.
  HWND viewer() const;

  // Used by HtmlHelpW.
  void Record(HtmlHelpCall call);
  void setViewer(HWND viewer);

 private:
  mutable std::mutex mutex_;
  std::vector<HtmlHelpCall> calls_;
  bool available_ = true;
  HWND viewer_ = nullptr;
};

}  // namespace compat
