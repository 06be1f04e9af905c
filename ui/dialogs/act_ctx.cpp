#include "ui/dialogs/act_ctx.h"

#include "compat/activation_context.h"
#include "compat/module.h"
#include "ui/entry/dll_entry.h"

namespace sheetui {

namespace {

// The module path with its terminator.
constexpr DWORD kPathUnits = 260;

}  // namespace

CActCtx::~CActCtx() { Release(); }

bool CActCtx::CreateForModule() {
  Release();
  WCHAR path[kPathUnits] = {};
  const DWORD length = GetModuleFileNameW(ModuleHandle(), path, kPathUnits);
  // A path that did not fit is cut: it would name another file.
  if (length == 0 || length >= kPathUnits) return false;
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path;
  context.lpResourceName = MAKEINTRESOURCEW(ISOLATIONAWARE_MANIFEST_RESOURCE_ID);
  m_handle = CreateActCtxW(&context);
  return IsValid();
}

void CActCtx::Release() {
  if (!IsValid()) return;
  ReleaseActCtx(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
}

CActCtxScope::CActCtxScope() {
  if (m_context.CreateForModule()) m_active = ActivateActCtx(m_context.Get(), &m_cookie) != FALSE;
}

CActCtxScope::~CActCtxScope() {
  if (m_active) DeactivateActCtx(0, m_cookie);
}

}  // namespace sheetui
