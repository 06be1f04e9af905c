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

// The core driver's UI object: opaque to the plug-in, handed back with every
// core-UI call that concerns the sheet it came with.
struct OEMUIOBJ;
using POEMUIOBJ = OEMUIOBJ*;

// SetOptions flag of the core UI: keep the conflicts the change causes.
constexpr DWORD SETOPTIONS_FLAG_RESOLVE_CONFLICT = 1;
constexpr DWORD SETOPTIONS_FLAG_KEEP_CONFLICT = 2;

// IPrintCoreUI2 {085CCFCA-3ADF-4C9E-B491-D851A6EDC997}: the core drivers' UI
// interface that a UI plug-in is handed (PublishDriverInterface) to read and
// change the core driver's own settings while its sheets are open. Feature
// and option lists are multi-strings: narrow texts, each ended by a NUL, the
// list ended by one more NUL; a settings list alternates feature and
// option. Sizes are in bytes, the final NUL counted.
inline constexpr IID IID_IPrintCoreUI2 = {
    0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};

struct IPrintCoreUI2 : IUnknown {
  // 3-5. The core driver's registry-kept settings of the sheet's object
  // (the older setting interface, kept for its callers).
  virtual BOOL DrvGetDriverSetting(PVOID pci, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                   PDWORD options) = 0;
  virtual BOOL DrvUpgradeRegistrySetting(HANDLE printer, PCSTR feature, PCSTR option) = 0;
  virtual BOOL DrvUpdateUISetting(PVOID pci, PVOID optItem, DWORD previousSelection, DWORD mode) = 0;
  // 6. The current options of the features of `features` (a multi-string of
  // feature keywords; null: every feature) as a settings list into
  // `output` of `size` bytes; `*needed` the bytes needed. E_OUTOFMEMORY
  // when `size` is too small, E_INVALIDARG for a bad list.
  virtual HRESULT GetOptions(POEMUIOBJ object, DWORD flags, PCSTR features, DWORD featuresSize, PSTR output,
                             DWORD size, PDWORD needed) = 0;
  // 7. Applies the settings list `settings` (`size` bytes) to the sheet's
  // settings; `flags` one of SETOPTIONS_FLAG_*; `*result` one of
  // SETOPTIONS_RESULT_*. E_INVALIDARG for a list that is not ended inside
  // `size` bytes, names an unknown feature or option, or is empty.
  virtual HRESULT SetOptions(POEMUIOBJ object, DWORD flags, PCSTR settings, DWORD size, PDWORD result) = 0;
  // 8. The options of `feature` that the current settings constrain, as a
  // multi-string.
  virtual HRESULT EnumConstrainedOptions(POEMUIOBJ object, DWORD flags, PCSTR feature, PSTR output, DWORD size,
                                         PDWORD needed) = 0;
  // 9. The settings that constrain `option` of `feature`, as a settings
  // list.
  virtual HRESULT WhyConstrained(POEMUIOBJ object, DWORD flags, PCSTR feature, PCSTR option, PSTR output,
                                 DWORD size, PDWORD needed) = 0;
  // 10-12. Attributes of the description, as the helpers answer them.
  virtual HRESULT GetGlobalAttribute(POEMUIOBJ object, DWORD flags, PCSTR attribute, PDWORD type, PBYTE output,
                                     DWORD size, PDWORD needed) = 0;
  virtual HRESULT GetFeatureAttribute(POEMUIOBJ object, DWORD flags, PCSTR feature, PCSTR attribute, PDWORD type,
                                      PBYTE output, DWORD size, PDWORD needed) = 0;
  virtual HRESULT GetOptionAttribute(POEMUIOBJ object, DWORD flags, PCSTR feature, PCSTR option, PCSTR attribute,
                                     PDWORD type, PBYTE output, DWORD size, PDWORD needed) = 0;
  // 13-14. The feature keywords, and the option keywords of `feature`, as
  // multi-strings.
  virtual HRESULT EnumFeatures(POEMUIOBJ object, DWORD flags, PSTR output, DWORD size, PDWORD needed) = 0;
  virtual HRESULT EnumOptions(POEMUIOBJ object, DWORD flags, PCSTR feature, PSTR output, DWORD size,
                              PDWORD needed) = 0;
  // 15. The page features the core driver simulates for the printer (the
  // answer's record of `level`).
  virtual HRESULT QuerySimulationSupport(HANDLE printer, DWORD level, PBYTE output, DWORD size, PDWORD needed) = 0;

 protected:
  ~IPrintCoreUI2() = default;
};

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
  // An object of the XML classes the core driver uses for PrintTickets
  // (compat/msxml.h: CLSID_DOMDocument60, CLSID_MXNamespaceManager60) for
  // the plug-in, as CoCreateInstance makes one, without the plug-in's
  // thread needing COM: one reference for the caller. E_POINTER for a null
  // `object`; otherwise `*object` is cleared first and stays null on
  // failure (CLASS_E_NOAGGREGATION for an `outer`, REGDB_E_CLASSNOTREG for
  // another class or a context without CLSCTX_INPROC_SERVER, E_NOINTERFACE
  // for an interface the class lacks).
  virtual HRESULT CreateInstanceOfMSXMLObject(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                              void** object) = 0;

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

// Both kinds of plug-in (render and user interface) answer GetInfo with
// these modes, with one DWORD each.
constexpr DWORD OEMGI_GETSIGNATURE = 1;                  // the plug-in's signature
constexpr DWORD OEMGI_GETINTERFACEVERSION = 2;           // answered by the core driver's own plug-ins only
constexpr DWORD OEMGI_GETVERSION = 3;                    // the plug-in's version
constexpr DWORD OEMGI_GETPUBLISHERINFO = 4;              // not answered by this project's plug-ins
constexpr DWORD OEMGI_GETREQUESTEDHELPERINTERFACES = 5;  // the helpers it asks for

// DevMode modes (with an OEMDMPARAM), for both kinds of plug-in.
constexpr DWORD OEMDM_SIZE = 1;     // cbBufSize := the size of the plug-in's section
constexpr DWORD OEMDM_DEFAULT = 2;  // write the default section into pOEMDMOut
constexpr DWORD OEMDM_CONVERT = 3;  // convert pOEMDMIn into pOEMDMOut
constexpr DWORD OEMDM_MERGE = 4;    // merge pOEMDMIn into pOEMDMOut (validate)
