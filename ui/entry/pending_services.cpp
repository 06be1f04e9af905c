#include "ui/entry/pending_services.h"

#include <atomic>
#include <list>
#include <mutex>
#include <new>
#include <string>

#include "framework/model/device_model_mgr.h"

namespace sheetui {

CPropSheet::CPropSheet(HANDLE comPropSheet, PFNCOMPROPSHEET callback, const OEMUIPSPARAM* params, int32_t uiMode,
                       Kppf::IDataMgr* dataMgr)
    : comPropSheet_(comPropSheet), callback_(callback), params_(params), uiMode_(uiMode), dataMgr_(dataMgr) {}

HRESULT CPropSheet::Dispatch(PPROPSHEETUI_INFO, LPARAM) {
  ++dispatches_;
  return S_OK;
}

CDevCaps_Handler::CDevCaps_Handler(Kppf::IDeviceModelMgr* manager, bool, HANDLE) : manager_(manager) {}

CDevCaps* CDevCaps_Handler::findCapability(WORD capability) {
  return capability == DC_COLLATE ? &collate_ : nullptr;
}

HRESULT CDevCaps_Handler::getCapability(CDevCaps* caps, int mode, PVOID output, DWORD* result) {
  if (!caps || !result) return E_FAIL;
  if (mode == kCapabilityFromCache) {
    ++cacheReads_;
    return E_FAIL;
  }
  ++computations_;
  std::list<std::string> options;
  if (!manager_ || manager_->GetOptionList("Collate", options, 0) != S_OK || options.empty()) return E_FAIL;
  (void)output;  // DC_COLLATE has no output buffer
  *result = 1;
  return S_OK;
}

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
