// The plug-in module's activation context: the side-by-side context of the
// manifest that the module's own file carries (resource 2), in which the
// common controls of the plug-in's pages, dialogs and sheets are made.
//
// CActCtx holds one such context for as long as its owner wants it (a tab
// makes one for its page and keeps it); CActCtxScope makes one and keeps it
// active on the calling thread for its own life, around a call that makes
// windows (a modal dialog, a property sheet). Without a context the scope
// does nothing and the call runs in the thread's context, as the platform's
// isolation-aware wrappers do.
#pragma once

#include "compat/windows.h"

namespace sheetui {

class CActCtx {
 public:
  CActCtx() = default;
  CActCtx(const CActCtx&) = delete;
  CActCtx& operator=(const CActCtx&) = delete;
  // Releases the context when one is held.
  ~CActCtx();

  // Makes the context of this plug-in's module file (CreateActCtxW with
  // ACTCTX_FLAG_RESOURCE_NAME_VALID, the module's path of at most 259
  // characters and the manifest resource 2) and holds it, releasing the one
  // held before. False, nothing held, when the path cannot be read or the
  // context cannot be made.
  bool CreateForModule();
  bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
  // The context, INVALID_HANDLE_VALUE when none is held.
  HANDLE Get() const { return m_handle; }
  // Releases the context held (nothing when none).
  void Release();

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};

class CActCtxScope {
 public:
  // Makes the module's context and activates it on the calling thread.
  CActCtxScope();
  CActCtxScope(const CActCtxScope&) = delete;
  CActCtxScope& operator=(const CActCtxScope&) = delete;
  // Deactivates and releases it.
  ~CActCtxScope();

  // Whether the context was made and is active.
  bool IsActive() const { return m_active; }

 private:
  CActCtx m_context;
  ULONG_PTR m_cookie = 0;
  bool m_active = false;
};

}  // namespace sheetui
