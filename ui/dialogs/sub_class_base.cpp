/*
 * Routes the messages of a window to an object held as one of the window's properties. Attach
 * stores the object and puts the common procedure in place; SubClassWindowProc then looks the
 * object up for each message and calls its virtual WindowProc, which falls through to the
 * procedure kept from before. Detach undoes both, after WM_DESTROY or from the destructor.
 */
#include "ui/dialogs/sub_class_base.h"

namespace sheetui {

CSubClassBase::~CSubClassBase() {
  // An object whose place another one has taken must not remove the newcomer's property, so the
  // window still has to name this one.
  if (m_window && IsWindow(m_window) && GetPropW(m_window, kSubClassProperty) == this) Detach();
}

bool CSubClassBase::Attach(HWND window) {
  if (!window) return false;
  m_window = window;
  // The property goes in before the procedure, so the first message to reach the common procedure
  // already finds its object.
  SetPropW(window, kSubClassProperty, this);
  const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // Keeping the common procedure as the previous one would make WindowProc call back into itself
  // without end.
  if (current != &SubClassWindowProc) {
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubClassWindowProc)));
  }
  return true;
}

LRESULT CSubClassBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_previous) return CallWindowProcW(m_previous, window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

void CSubClassBase::Detach() {
  if (m_previous) SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  RemovePropW(m_window, kSubClassProperty);
  m_window = nullptr;
  m_previous = nullptr;
}

LRESULT SubClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = static_cast<CSubClassBase*>(GetPropW(window, kSubClassProperty));
  if (!object) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = object->WindowProc(window, message, wParam, lParam);
  // An object that went away while it handled the message took its
  // property with it: touch it only while the window still names it.
  if (message == WM_DESTROY && GetPropW(window, kSubClassProperty) == object && object->m_window) object->Detach();
  return result;
}

}  // namespace sheetui
