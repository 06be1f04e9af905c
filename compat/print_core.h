// Types of the core drivers' plug-in interface (Unidrv and PostScript) that
// the device models pass through: the attribute data types of the helpers'
// attribute answers, the feature/option pair of their SetOptions, the two
// helper interfaces. The guard that contains an access violation raised
// inside a helper call is the structured-exception stand-in of
// compat/seh.h.
#pragma once

#include "compat/devmode.h"
#include "compat/seh.h"
#include "compat/unknwn.h"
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

// One entry of a kADT_CUSTOMSIZEPARAMS answer: the entry's place in the
// core's custom-page order and its range, in micrometres for the sizes.
struct CUSTOMSIZEPARAM {
  LONG dwOrder;
  LONG lMinVal;
  LONG lMaxVal;
};
static_assert(sizeof(CUSTOMSIZEPARAM) == 12);
// The entries, in this order.
constexpr DWORD CUSTOMPARAM_WIDTH = 0;
constexpr DWORD CUSTOMPARAM_HEIGHT = 1;
constexpr DWORD CUSTOMPARAM_WIDTHOFFSET = 2;
constexpr DWORD CUSTOMPARAM_HEIGHTOFFSET = 3;
constexpr DWORD CUSTOMPARAM_ORIENTATION = 4;
constexpr DWORD CUSTOMPARAM_MAX = 5;

// One feature set to one option. Both texts belong to the caller.
struct PRINT_FEATURE_OPTION {
  LPCSTR pszFeature;
  LPCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;
using PCPRINT_FEATURE_OPTION = const PRINT_FEATURE_OPTION*;

// The conflict result of SetOptions.
constexpr DWORD SETOPTIONS_RESULT_NO_CONFLICT = 0;        // no constraint was violated
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_RESOLVED = 1;  // the core changed other features to resolve
constexpr DWORD SETOPTIONS_RESULT_CONFLICT_REMAINED = 2;  // a conflict stays (resolution was off)

// The core drivers' UI interface that a UI plug-in is handed with a device
// sheet, and the core driver's UI object that its calls name. Declared only:
// nothing in the stand-in calls through it yet.
struct IPrintCoreUI2;
struct OEMUIOBJ;
using POEMUIOBJ = OEMUIOBJ*;

// SetOptions flag of the core UI: keep the conflicts the change causes.
constexpr DWORD SETOPTIONS_FLAG_KEEP_CONFLICT = 2;

// Interface ids the core drivers answer. The Unidrv helper answers both of
// its ids: the UI plug-in asks for the first, the render plug-in for the
// second.
inline constexpr IID IID_IPrintCoreHelperPS = {
    0xC2C14F6F, 0x95D3, 0x4D63, {0x96, 0xCF, 0x6B, 0xD9, 0xE6, 0xC9, 0x07, 0xC2}};
inline constexpr IID IID_IPrintCoreHelperUni = {
    0x7E8E51D6, 0xE5EE, 0x4426, {0x81, 0x7B, 0x95, 0x8B, 0x94, 0x44, 0xEB, 0x79}};
inline constexpr IID IID_IPrintCoreHelperUniRender = {
    0xA89EC53E, 0x3905, 0x49C6, {0x9C, 0x1A, 0xC0, 0xA8, 0x81, 0x17, 0xFD, 0xB6}};

// What both core drivers' helpers offer. Feature and option keywords are the
// core driver's narrow byte strings. Every list, keyword and attribute datum
// a helper hands out belongs to the helper and stays valid while the helper
// lives; the caller never frees or changes it. Texts passed in belong to the
// caller and are not kept.
//
// A DEVMODE argument is a whole DEVMODE (public part and private part) of
// `size` bytes; a null DEVMODE (size 0) means the helper's current settings,
// those of the DEVMODE the core driver is working on.
struct IPrintCoreHelper : IUnknown {
  // The option `feature` has in `devmode` (or in the current settings).
  // S_OK with `*option` set; E_INVALIDARG for an unknown feature, a null
  // feature or option pointer, or a DEVMODE the core driver cannot read
  // (too short, or null with a non-zero size).
  virtual HRESULT GetOption(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) = 0;
  // Applies `count` pairs in order to `devmode` (or to the current
  // settings). With `resolve` set, the core driver resolves constraint
  // conflicts by changing other features; without it conflicts stay.
  // `*written` (may be null) gets the number of pairs applied, `*result`
  // (may be null) one of SETOPTIONS_RESULT_*. E_INVALIDARG when a pair names
  // an unknown feature or option (the pairs before it stay applied), no
  // pairs are given, or the DEVMODE cannot be read.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* written, DWORD* result) = 0;
  // The feature keywords, in the core driver's order.
  virtual HRESULT EnumFeatures(const char*** features, DWORD* count) = 0;
  // The option keywords of `feature`; E_INVALIDARG for an unknown feature.
  virtual HRESULT EnumOptions(const char* feature, const char*** options, DWORD* count) = 0;
  // The device font that replaces the TrueType font `trueTypeFont` (an
  // empty text when it is not replaced); E_INVALIDARG for a null argument.
  virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) = 0;
  // Replaces `trueTypeFont` by `deviceFont` from now on (an empty or null
  // device font: the TrueType font is no longer replaced).
  virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) = 0;

 protected:
  ~IPrintCoreHelper() = default;
};

// The Unidrv core driver's helper (the GPD features).
struct IPrintCoreHelperUni : IPrintCoreHelper {
 protected:
  ~IPrintCoreHelperUni() = default;
};

// The PostScript core driver's helper (the PPD features), which also
// answers attributes: S_OK with the data type (EATTRIBUTE_DATATYPE), the
// data and its size in bytes; E_INVALIDARG for an unknown feature, option
// or attribute or a null argument.
struct IPrintCoreHelperPS : IPrintCoreHelper {
  virtual HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const void** data, DWORD* size) = 0;
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const void** data,
                                      DWORD* size) = 0;
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const void** data, DWORD* size) = 0;

 protected:
  ~IPrintCoreHelperPS() = default;
};

// The core drivers' parameter block of a DEVMODE request to a plug-in
// (size, default, convert, merge). The DEVMODEs and the plug-in's private
// sections belong to the core driver; pOEMDMIn and pOEMDMOut point to the
// plug-in's own section inside the input and output DEVMODE.
struct OEMDMPARAM {
  DWORD cbSize;             // sizeof(OEMDMPARAM)
  PVOID pdriverobj;         // the core driver's object
  HANDLE hPrinter;          // the printer of the request
  HANDLE hModule;           // the plug-in's module
  PDEVMODEW pPublicDMIn;    // the DEVMODE asked for (convert, merge)
  PDEVMODEW pPublicDMOut;   // the DEVMODE to fill
  PVOID pOEMDMIn;           // the plug-in's section of pPublicDMIn
  PVOID pOEMDMOut;          // the plug-in's section of pPublicDMOut
  DWORD cbBufSize;          // bytes of the buffer behind pOEMDMOut
};
using POEMDMPARAM = OEMDMPARAM*;
