#include "jobmon/query/devquery_client.h"

namespace jobmon {

DevQueryClient* CreateDevQueryClient(const char*) { return nullptr; }

void FreeDevQueryClient(DevQueryClient*) {}

}  // namespace jobmon
