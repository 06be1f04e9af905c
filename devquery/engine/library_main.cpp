// The shared library's start-up: the start-up objects are built when the
// library is loaded and torn down, in reverse, when it is unloaded. Nothing
// refers to this file, so programs that link the library's code statically
// do not get it (they call library_load themselves).
#include <cstdlib>

#include "devquery/engine/library_startup.h"

namespace {

__attribute__((constructor)) void LoadLibraryObjects() { NPmcEngine::library_load(&std::atexit); }

}  // namespace
