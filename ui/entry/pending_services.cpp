/*
 * Keeps the latest document-event call in one record under a mutex, which the dispatcher fills and
 * the reader copies.
 */
#include "ui/entry/pending_services.h"

#include <mutex>

namespace sheetui {

namespace {
std::mutex g_documentEventMutex;
DocumentEventCall g_lastDocumentEvent;
}  // namespace

INT DispatchDocumentEvent(HANDLE, HDC, INT escape, ULONG, PVOID, ULONG, PVOID, IUnknown* coreHelper, INT coreKind) {
  const std::lock_guard lock(g_documentEventMutex);
  g_lastDocumentEvent.escape = escape;
  g_lastDocumentEvent.coreKind = coreKind;
  g_lastDocumentEvent.coreHelper = coreHelper;
  ++g_lastDocumentEvent.calls;
  return 0;
}

DocumentEventCall LastDocumentEvent() {
  // The copy is complete before the lock goes, so its fields belong to one call.
  const std::lock_guard lock(g_documentEventMutex);
  return g_lastDocumentEvent;
}

}  // namespace sheetui
