// A stand-in for the printer library, built as a loadable module for the
// tests: it exports the entry the driver binds.
#include "compat/win_types.h"

extern "C" __attribute__((visibility("default"))) DWORD OupmFunction(DWORD request) { return request + 1; }
