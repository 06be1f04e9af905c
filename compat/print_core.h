// Types of the core drivers' plug-in interface (Unidrv and PostScript) that
// the device models pass through: the attribute data types of the helpers'
// attribute answers, the feature/option pair of their SetOptions, and the
// two helper interfaces, which the core-driver stand-in defines.
#pragma once

#include "compat/win_types.h"

// Data type of an attribute answer (type, data pointer, size in bytes).
enum EATTRIBUTE_DATATYPE : DWORD {
  kADT_BOOL = 1,              // one byte, 0 or 1
  kADT_INT = 2,               // int32
  kADT_LONG = 3,              // int32
  kADT_DWORD = 4,             // uint32
  kADT_ASCII = 5,             // NUL-terminated narrow text; the size counts the NUL
  kADT_UNICODE = 6,           // NUL-terminated UTF-16; size in bytes with the NUL
  kADT_BINARY = 7,            // bytes
  kADT_SIZE = 8,              // two int32: width, height
  kADT_RECT = 9,              // four int32: left, top, right, bottom
  kADT_CUSTOMSIZEPARAMS = 10  // the core's custom-size parameter entries
};

// One feature set to one option. Both texts belong to the caller.
struct PRINT_FEATURE_OPTION {
  LPCSTR pszFeature;
  LPCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;
using PCPRINT_FEATURE_OPTION = const PRINT_FEATURE_OPTION*;

// The core drivers' helper interfaces, handed to the plug-ins by the core
// driver and borrowed (never released) by the device models.
struct IPrintCoreHelperUni;
struct IPrintCoreHelperPS;
