#include "ui/entry/pending_services.h"

#include <atomic>
#include <new>

namespace sheetui {

namespace {
std::atomic<int> g_fontTableBuilds{0};
}  // namespace

std::unique_ptr<CFontSubstitute> CFontSubstitute::Create(HANDLE, Kppf::IDataMgr*) {
  return std::unique_ptr<CFontSubstitute>(new (std::nothrow) CFontSubstitute());
}

bool CFontSubstitute::BuildDefaultTable() {
  ++g_fontTableBuilds;
  return false;
}

int CFontSubstitute::BuildCount() { return g_fontTableBuilds.load(); }

}  // namespace sheetui
