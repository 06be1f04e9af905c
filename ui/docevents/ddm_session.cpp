#include "ui/docevents/ddm_session.h"

namespace sheetui {

std::unique_ptr<CDdmSession> CDdmSession::Create(HANDLE, IPrintCoreHelper*, int, const void*) { return nullptr; }

bool CDdmSession::HandleEscape(IPrintCoreHelper*, int, const void*, bool) { return false; }

}  // namespace sheetui
