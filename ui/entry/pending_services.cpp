#include "ui/entry/pending_services.h"

#include <atomic>
#include <mutex>
#include <new>

namespace sheetui {

namespace {
std::atomic<int> g_fontTableBuilds{0};
std::mutex g_documentEventMutex;
DocumentEventCall g_lastDocumentEvent;
}  // namespace

std::unique_ptr<CFontSubstitute> CFontSubstitute::Create(HANDLE, Kppf::IDataMgr*) {
  return std::unique_ptr<CFontSubstitute>(new (std::nothrow) CFontSubstitute());
}

bool CFontSubstitute::BuildDefaultTable() {
  ++g_fontTableBuilds;
  return false;
}

int CFontSubstitute::BuildCount() { return g_fontTableBuilds.load(); }

INT DispatchDocumentEvent(HANDLE, HDC, INT escape, ULONG, PVOID, ULONG, PVOID, IUnknown* coreHelper, INT coreKind) {
  const std::lock_guard lock(g_documentEventMutex);
  g_lastDocumentEvent.escape = escape;
  g_lastDocumentEvent.coreKind = coreKind;
  g_lastDocumentEvent.coreHelper = coreHelper;
  ++g_lastDocumentEvent.calls;
  return 0;
}

DocumentEventCall LastDocumentEvent() {
  const std::lock_guard lock(g_documentEventMutex);
  return g_lastDocumentEvent;
}

}  // namespace sheetui
