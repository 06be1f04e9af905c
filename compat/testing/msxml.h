// The XML classes of compat/msxml.h for the host and tests: made without
// COM (as the core drivers' helpers make them for a plug-in), registered
// with a System's COM runtime, and counted.
#pragma once

#include "compat/msxml.h"
#include "compat/testing/combase.h"

namespace compat {

// An object of CLSID_DOMDocument60 or CLSID_MXNamespaceManager60 for
// `iid`, one reference for the caller: what CoCreateInstance answers for
// them, without COM being initialised on the thread. E_POINTER for a null
// `object`; otherwise `*object` is cleared first and stays null on
// failure: CLASS_E_NOAGGREGATION for a non-null `outer`,
// REGDB_E_CLASSNOTREG for another class or a `context` without
// CLSCTX_INPROC_SERVER, E_NOINTERFACE for an interface the class lacks.
KP_API HRESULT CreateXmlObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Registers both classes in `com` (CLSCTX_INPROC_SERVER); every System
// does it when it is made.
KP_API void RegisterXmlClasses(ComRuntime& com);

// The DOM objects (documents, nodes, lists, parse errors) and namespace
// managers alive in the process: a test that released everything it was
// handed sees the count it started with.
KP_API long LiveXmlObjects();

}  // namespace compat
