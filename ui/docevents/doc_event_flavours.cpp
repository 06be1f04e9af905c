#include "ui/docevents/doc_event_flavours.h"

#include <cstring>

#include "compat/winddiui.h"
#include "ui/docevents/render_send_data.h"

namespace sheetui {

DWORD CorePrivateSizeWord(const DEVMODEW* devmode, size_t offset, DWORD least) {
  if (!devmode || devmode->dmDriverExtra < least) return 0;
  WORD size = 0;
  std::memcpy(&size, reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + offset, sizeof size);
  return size;
}

// --- PostScript ---------------------------------------------------------------

DWORD CDocEventPS::GetCorePrivateSize(const DEVMODEW* devmode) { return CorePrivateSizeWord(devmode, 114, 117); }

void CDocEventPS::FindPluginDevmode() { section_ = SectionBehind(GetCorePrivateSize(devmode())); }

int32_t CDocEventPS::GetDevmodeSelector() { return kRenderStatePsDevmode; }

int CDocEventPS::OnStartPage(ULONG, PVOID, ULONG, PVOID) {
  if (resetPending_) {
    FetchRenderDevmode(0);
    PrepareModel();
    resetPending_ = false;
  }
  SetUpDocument();
  ++pages_;
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace sheetui
