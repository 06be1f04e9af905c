#include "ui/controls/ctrl_with_cst_handler.h"

#include <atomic>
#include <utility>

namespace sheetui {

namespace {

// Sheets may live on more than one thread of the process.
std::atomic<long> g_liveHandlers{0};

}  // namespace

COwnedCstHandler::~COwnedCstHandler() { Reset(); }

void COwnedCstHandler::Reset(std::unique_ptr<Kppf::ICstHandler> handler) {
  if (m_handler) {
    m_handler.reset();
    --g_liveHandlers;
  }
  if (handler) {
    m_handler = std::move(handler);
    ++g_liveHandlers;
  }
}

long COwnedCstHandler::LiveCount() { return g_liveHandlers.load(); }

}  // namespace sheetui
